// The pointer route's side on the session bus: the program's bus name and
// the method the KWin script calls, or the GNOME Shell extension's signal;
// served between ticks from the event loop's own poll().
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

#include "x11_pointer_route.h"
#include "x11_sdbus.h"

namespace x11 {

class PointerRoute {
 public:
  static constexpr int kMaxPollFds = 2;

  // The route of this desktop, or nullptr: outside a Wayland session (with
  // no library loaded), without a session bus, or where no route is known.
  static std::unique_ptr<PointerRoute> Start(::Display* display, int screen);
  ~PointerRoute();
  PointerRoute(const PointerRoute&) = delete;
  PointerRoute& operator=(const PointerRoute&) = delete;

  // What the loop's poll() waits on besides X: up to kMaxPollFds entries.
  int PollFds(pollfd* fds);
  // Handles what the bus brought and the signals that came, after poll().
  void Serve(const pollfd* fds, int count);
  // The tick's pointer. Now and then, while KWin's script reports, it also
  // asks KWin whether the script is still loaded: one unloaded by someone
  // else goes silent and would hold the eyes where it last saw the pointer.
  winapi::POINT Choose(winapi::POINT fromX) {
    if (choice_.HasRoute() && desktop_ == RouteDesktop::kKWin &&
        ++ticksSinceAsked_ >= kAskEveryTicks) {
      AskScriptLoaded();
    }
    return choice_.Choose(fromX);
  }
  // Takes the script out of KWin and leaves the bus; once, at every end.
  void End();

 private:
  PointerRoute(const sdbus::Library& sd, sdbus::Bus* bus, std::string name, ::Display* display,
               ::Window root, std::int32_t rootWidth, std::int32_t rootHeight);
  bool StartKWin();
  bool StartGnome();
  // Asks the extension where the pointer is: no answer, no route.
  void AskShell();
  // A method call with a bounded wait; the reply, to unref, or nullptr.
  template <class... Args>
  sdbus::Message* Call(const char* destination, const char* path, const char* interface,
                       const char* member, const char* types, Args... args);
  // Whether the message comes from that connection (a unique name, or the
  // bus itself).
  bool From(sdbus::Message* message, const char* sender) const;
  // The unique name of a name's owner, as the bus itself says.
  std::string OwnerOf(const char* name);
  bool UnloadScript();
  // Asks KWin, without waiting for the answer, whether the script is loaded.
  void AskScriptLoaded();
  static int OnScriptLoaded(sdbus::Message* message, void* self, sdbus::Error* error);
  void ProcessAll();
  void Report(sdbus::Message* message);
  bool RootResized();
  void Drop();

  static int OnCall(sdbus::Message* message, void* self, sdbus::Error* error);
  static int OnMoved(sdbus::Message* message, void* self, sdbus::Error* error);
  static int OnExtensionChanged(sdbus::Message* message, void* self, sdbus::Error* error);
  static int OnOwnerChanged(sdbus::Message* message, void* self, sdbus::Error* error);
  static int OnConnectionLost(::Display* display);

  const sdbus::Library& sd_;
  sdbus::Bus* bus_;
  std::string name_;  // the program's bus name, and the script's in KWin
  ::Display* display_;
  ::Window root_;
  std::int32_t rootWidth_, rootHeight_;  // the root's size as last asked
  std::int64_t rootAskedAt_ = 0;
  RouteDesktop desktop_ = RouteDesktop::kKWin;
  std::string owner_;  // the compositor's unique name: the only sender heard
  std::string scriptFile_;
  bool scriptLoaded_ = false;
  double scale_ = 1;
  bool askShell_ = false;  // the extension was enabled or disabled
  // About every two seconds, and one question at a time.
  static constexpr int kAskEveryTicks = 30;
  int ticksSinceAsked_ = 0;
  bool asking_ = false;
  PointerChoice choice_;
};

}  // namespace x11
