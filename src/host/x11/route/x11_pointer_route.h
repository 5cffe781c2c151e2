// The pointer on Wayland desktops. Under XWayland, XQueryPointer sees the
// pointer only over X11 windows; KDE Plasma (a KWin script) and GNOME (the
// program's shell extension) can tell where it is everywhere, over the
// session bus. These are the decisions about that route, free of the bus;
// the bus itself is PointerRoute (x11_pointer_bus.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "winapi.h"

namespace x11 {

// The names on the bus. The program's own name carries the X display's
// number, so that copies on two displays of one bus don't clash.
inline constexpr const char* kRoutePath = "/org/vorlaneskellup/VorlaneSkellup";
inline constexpr const char* kRouteInterface = "org.vorlaneskellup.VorlaneSkellup";
inline constexpr const char* kRouteMethod = "Pointer";  // (x, y): from the KWin script
inline constexpr const char* kShellInterface = "org.vorlaneskellup.VorlaneSkellup.Shell";
inline constexpr const char* kShellMethod = "Get";     // () -> (ii): the extension
inline constexpr const char* kShellSignal = "Moved";   // (ii): the extension, throttled
inline constexpr std::int64_t kScriptThrottleMs = 60;  // within one tick of 70 ms

// Whether the program runs in a Wayland session, through XWayland.
bool InWaylandSession(const char* waylandDisplay, const char* sessionType);

// The desktop whose route the session may use, from XDG_CURRENT_DESKTOP (a
// list of names separated by colons, the first known one counting): a
// client that owns KWin's or the shell's bus name elsewhere is no desktop.
enum class RouteDesktop { kNone, kKWin, kGnome };
RouteDesktop DesktopOf(const char* currentDesktop);

// XDG_RUNTIME_DIR opened, where it is what the XDG base directory rules ask
// of it (an absolute path to a folder of this user's, mode 0700): nobody
// else can put or replace a file in it. -1 otherwise.
int OpenRuntimeDir(const char* runtimeDir);

// Writes text into a new file of that name in the folder, mode 0600: a
// stale entry of that name is removed first and never opened (a FIFO, a
// link, another user's file), and the file written is checked, on its own
// descriptor, to be the regular file just made. False where anything fails.
bool WriteNewFile(int dirFd, const char* name, std::string_view text);

// "org.vorlaneskellup.VorlaneSkellup.Display<N>" for the X display name's
// number N ("Display" alone where the name has none): always a valid bus name.
std::string RouteBusName(const char* displayName);

// The KWin script that forwards the pointer to that bus name (the
// program's unique name, which the bus never gives to another client): at
// most one call per kScriptThrottleMs, the last position always sent.
std::string KWinScript(const std::string& busName);

// Where KWin puts the script object of that id: KWin 6's path, then 5's.
std::string KWinScriptPath6(std::int32_t id);
std::string KWinScriptPath5(std::int32_t id);

// The factor from KWin's positions to X root pixels: kwinrc's [Xwayland]
// Scale, where Plasma lets X11 programs scale themselves; 1 otherwise, and
// for a value that makes no sense.
double XwaylandScale(std::string_view kwinrc);

// One number the bus brought: its D-Bus type and value.
struct BusNumber {
  char type = 0;  // 'i', 'u', 'x', 't' or 'd'
  std::int64_t integer = 0;
  double real = 0;
};

// Whether a call's signature is two numbers, each whole or double.
bool IsPositionSignature(std::string_view signature);

// The position in X root pixels, or nothing where it is not a number in
// the root window's bounds.
std::optional<winapi::POINT> RoutePosition(const BusNumber& x, const BusNumber& y, double scale,
                                           std::int32_t rootWidth, std::int32_t rootHeight);

// Which source answers a tick: the route's last position from its first
// report until it is gone (the extension disabled, the compositor or the bus
// gone), X's otherwise. Not "whichever moved last": XWayland moves its own
// pointer when the real one leaves its windows, after the route's report of
// the same move.
class PointerChoice {
 public:
  void Reported(winapi::POINT position) { route_ = position; }
  void Lost() { route_.reset(); }
  bool HasRoute() const { return route_.has_value(); }
  winapi::POINT Choose(winapi::POINT fromX) const { return route_ ? *route_ : fromX; }

 private:
  std::optional<winapi::POINT> route_;
};

}  // namespace x11
