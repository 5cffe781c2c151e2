#include "x11_sdbus.h"

#include <dlfcn.h>

#include <type_traits>

namespace x11::sdbus {

namespace {

bool Resolve(Library& library) {
  // Kept loaded: the connection's own code must outlive any use of it.
  void* handle = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) return false;
  bool all = true;
  const auto find = [&](auto& function, const char* name) {
    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
    all = all && function != nullptr;
  };
  find(library.open_user, "sd_bus_open_user");
  find(library.flush_close_unref, "sd_bus_flush_close_unref");
  find(library.request_name, "sd_bus_request_name");
  find(library.get_unique_name, "sd_bus_get_unique_name");
  find(library.add_object, "sd_bus_add_object");
  find(library.add_match, "sd_bus_add_match");
  find(library.get_fd, "sd_bus_get_fd");
  find(library.get_events, "sd_bus_get_events");
  find(library.process, "sd_bus_process");
  find(library.message_new_method_call, "sd_bus_message_new_method_call");
  find(library.message_append, "sd_bus_message_append");
  find(library.call, "sd_bus_call");
  find(library.call_async, "sd_bus_call_async");
  find(library.message_is_method_error, "sd_bus_message_is_method_error");
  find(library.message_read, "sd_bus_message_read");
  find(library.message_read_basic, "sd_bus_message_read_basic");
  find(library.message_get_signature, "sd_bus_message_get_signature");
  find(library.message_get_sender, "sd_bus_message_get_sender");
  find(library.message_is_method_call, "sd_bus_message_is_method_call");
  find(library.message_is_signal, "sd_bus_message_is_signal");
  find(library.reply_method_return, "sd_bus_reply_method_return");
  find(library.reply_method_errorf, "sd_bus_reply_method_errorf");
  find(library.message_unref, "sd_bus_message_unref");
  find(library.error_free, "sd_bus_error_free");
  return all;
}

}  // namespace

const Library* Load() {
  static Library library{};
  static const bool loaded = Resolve(library);
  return loaded ? &library : nullptr;
}

}  // namespace x11::sdbus
