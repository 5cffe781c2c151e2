// The few sd-bus functions the pointer route uses, from libsystemd.so.0
// loaded at run time: the program links no D-Bus library, and loads one only
// in a Wayland session. Declared here from sd-bus's documented interface.
#pragma once

#include <cstdint>

namespace x11::sdbus {

struct Bus;
struct Message;
struct Slot;
struct Error {
  const char* name = nullptr;
  const char* message = nullptr;
  int needFree = 0;
};
using Handler = int (*)(Message* message, void* userdata, Error* error);

struct Library {
  int (*open_user)(Bus** bus);
  Bus* (*flush_close_unref)(Bus* bus);
  int (*request_name)(Bus* bus, const char* name, std::uint64_t flags);
  int (*get_unique_name)(Bus* bus, const char** unique);
  int (*add_object)(Bus* bus, Slot** slot, const char* path, Handler callback, void* userdata);
  int (*add_match)(Bus* bus, Slot** slot, const char* match, Handler callback, void* userdata);
  int (*get_fd)(Bus* bus);
  int (*get_events)(Bus* bus);
  int (*process)(Bus* bus, Message** message);
  int (*message_new_method_call)(Bus* bus, Message** message, const char* destination,
                                 const char* path, const char* interface, const char* member);
  int (*message_append)(Message* message, const char* types, ...);
  int (*call)(Bus* bus, Message* message, std::uint64_t usec, Error* error, Message** reply);
  int (*call_async)(Bus* bus, Slot** slot, Message* message, Handler callback, void* userdata,
                    std::uint64_t usec);
  int (*message_is_method_error)(Message* message, const char* name);
  int (*message_read)(Message* message, const char* types, ...);
  int (*message_read_basic)(Message* message, char type, void* value);
  const char* (*message_get_signature)(Message* message, int complete);
  const char* (*message_get_sender)(Message* message);
  int (*message_is_method_call)(Message* message, const char* interface, const char* member);
  int (*message_is_signal)(Message* message, const char* interface, const char* member);
  int (*reply_method_return)(Message* call, const char* types, ...);
  int (*reply_method_errorf)(Message* call, const char* name, const char* format, ...);
  Message* (*message_unref)(Message* message);
  void (*error_free)(Error* error);
};

// The library's functions, or nullptr where it or one of them is missing.
const Library* Load();

}  // namespace x11::sdbus
