// What the files of PointerRoute share: the names on the bus they talk to,
// the bounded wait of a call, the method call itself, and the catch of the
// ending signals that KWin's side sets up and the route's loop serves.
#pragma once

#include <cstdint>

#include "x11_pointer_bus.h"

namespace x11::bus {

inline constexpr const char* kBus = "org.freedesktop.DBus";
inline constexpr const char* kKWin = "org.kde.KWin";
inline constexpr const char* kShell = "org.gnome.Shell";
// A compositor that hangs can't hold the start.
inline constexpr std::uint64_t kCallTimeoutUs = 1'000'000;

// Ending signals reach the loop through a pipe, so that the script is
// unloaded before the program ends the way the signal would end it.
bool CatchEndSignals();

}  // namespace x11::bus

namespace x11 {

template <class... Args>
sdbus::Message* PointerRoute::Call(const char* destination, const char* path, const char* interface,
                                   const char* member, const char* types, Args... args) {
  if (bus_ == nullptr) return nullptr;
  sdbus::Message* call = nullptr;
  if (sd_.message_new_method_call(bus_, &call, destination, path, interface, member) < 0) {
    return nullptr;
  }
  sdbus::Message* reply = nullptr;
  sdbus::Error error;
  if (types == nullptr || sd_.message_append(call, types, args...) >= 0) {
    if (sd_.call(bus_, call, bus::kCallTimeoutUs, &error, &reply) < 0) reply = nullptr;
  }
  sd_.error_free(&error);
  sd_.message_unref(call);
  return reply;
}

}  // namespace x11
