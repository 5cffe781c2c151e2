// PointerRoute's bus plumbing that both desktops' sides use: who sent a
// message and who owns a name, the compositor leaving or coming back, and
// the position a call, a signal or a reply carries, checked and taken.
#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <utility>

#include "x11_clock.h"
#include "x11_pointer_bus.h"
#include "x11_pointer_bus_shared.h"

namespace x11 {

using bus::kBus;
using bus::kKWin;
using bus::kShell;

bool PointerRoute::From(sdbus::Message* message, const char* sender) const {
  const char* from = sd_.message_get_sender(message);
  return from != nullptr && sender != nullptr && sender[0] != '\0' &&
         std::strcmp(from, sender) == 0;
}

std::string PointerRoute::OwnerOf(const char* name) {
  std::string owner;
  sdbus::Message* reply =
      Call(kBus, "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner", "s", name);
  const char* unique = nullptr;
  if (reply != nullptr && From(reply, kBus) && sd_.message_read(reply, "s", &unique) >= 0 &&
      unique != nullptr) {
    owner = unique;
  }
  if (reply != nullptr) sd_.message_unref(reply);
  return owner;
}

void PointerRoute::Drop() {
  choice_.Lost();
  owner_.clear();
}

namespace {

// A whole number of the bus's type T, widened; one beyond what a signed
// 64-bit number holds is no position (-1).
template <class T>
int ReadWhole(const sdbus::Library& sd, sdbus::Message* message, char type, std::int64_t& number) {
  T value = 0;
  const int read = sd.message_read_basic(message, type, &value);
  number = std::cmp_greater(value, INT64_MAX) ? -1 : static_cast<std::int64_t>(value);
  return read;
}

}  // namespace

// The two numbers of a call, a signal or a reply, checked and taken.
void PointerRoute::Report(sdbus::Message* message) {
  const char* signature = sd_.message_get_signature(message, 1);
  if (signature == nullptr || !IsPositionSignature(signature)) return;
  BusNumber numbers[2];
  for (int i = 0; i < 2; ++i) {
    BusNumber& number = numbers[i];
    number.type = signature[i];
    int read = 0;
    switch (number.type) {
      case 'i':
        read = ReadWhole<std::int32_t>(sd_, message, 'i', number.integer);
        break;
      case 'u':
        read = ReadWhole<std::uint32_t>(sd_, message, 'u', number.integer);
        break;
      case 'x':
        read = ReadWhole<std::int64_t>(sd_, message, 'x', number.integer);
        break;
      case 't':
        read = ReadWhole<std::uint64_t>(sd_, message, 't', number.integer);
        break;
      default:
        read = sd_.message_read_basic(message, 'd', &number.real);
        break;
    }
    if (read <= 0) return;
  }
  const double scale = desktop_ == RouteDesktop::kKWin ? scale_ : 1;
  std::optional<winapi::POINT> position =
      RoutePosition(numbers[0], numbers[1], scale, rootWidth_, rootHeight_);
  if (!position && RootResized()) {
    position = RoutePosition(numbers[0], numbers[1], scale, rootWidth_, rootHeight_);
  }
  if (position) choice_.Reported(*position);
}

// A monitor added grows the root: asked of the server on a position outside
// it, at most once a second, between ticks.
bool PointerRoute::RootResized() {
  const std::int64_t now = MonotonicNow();
  if (rootAskedAt_ != 0 && now - rootAskedAt_ < 1'000'000'000) return false;
  rootAskedAt_ = now;
  ::Window root = None;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  if (!XGetGeometry(display_, root_, &root, &x, &y, &width, &height, &border, &depth)) {
    return false;
  }
  const auto w = static_cast<std::int32_t>(width);
  const auto h = static_cast<std::int32_t>(height);
  if (w == rootWidth_ && h == rootHeight_) return false;
  rootWidth_ = w;
  rootHeight_ = h;
  return true;
}

// The compositor left or came back: what it said before counts no more.
// Only the bus itself says so: the match rule's sender does not keep out a
// signal another client sends to the program alone.
int PointerRoute::OnOwnerChanged(sdbus::Message* message, void* self, sdbus::Error* /*error*/) {
  auto& route = *static_cast<PointerRoute*>(self);
  if (!route.From(message, kBus)) return 0;
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  if (route.sd_.message_read(message, "sss", &name, &before, &after) < 0 || name == nullptr ||
      std::strcmp(name, route.desktop_ == RouteDesktop::kKWin ? kKWin : kShell) != 0) {
    return 0;
  }
  route.Drop();
  if (after != nullptr) route.owner_ = after;
  // A new shell may have the extension enabled at its start.
  route.askShell_ = route.desktop_ == RouteDesktop::kGnome && !route.owner_.empty();
  return 0;
}

}  // namespace x11
