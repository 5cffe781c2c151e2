#include "x11_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include "codes.h"
#include "failure.h"
#include "runtime.h"

namespace x11 {

X11Host::X11Host(Connection& connection) : connection_(connection) {
  claim_ = ClaimDisplay(connection_);
  prevInstance_ = claim_ == None;
  twipsPerPixel_ = connection_.TwipsPerPixel();
  // Asked once: both the folder and the name come from it.
  language::Attempt([&] { modulePath_ = ModulePath(); });
  // A second copy leaves the bus to the first.
  if (!prevInstance_) route_ = PointerRoute::Start(connection_.display(), connection_.screen());
}

// The screen the logic places the face on at a first start is the primary
// monitor: where it sets the window until showing it counts from that
// monitor's top-left corner (see X11Window::Show).
float X11Host::ScreenWidth() {
  const Monitor monitor = connection_.PrimaryMonitor();
  screenOrigin_ = {monitor.x, monitor.y};
  return language::ToSingle(monitor.width * twipsPerPixel_);
}

std::optional<winapi::POINT> X11Host::TakeScreenOrigin() {
  const std::optional<winapi::POINT> origin = screenOrigin_;
  screenOrigin_.reset();
  return origin;
}

host::Window& X11Host::CreateForm(const host::WindowSettings& settings,
                                  host::WindowEvents& events) {
  auto window = std::make_unique<X11Window>(*this, events, settings, twipsPerPixel_);
  window->Create(settings);
  X11Window& created = *window;
  windows_.push_back(std::move(window));
  created.RaiseLoad();
  return created;
}

void X11Host::Quit(int status) {
  writes_.Flush();
  // Whatever was asked of the server still goes out; the server closes the
  // window with the connection.
  XFlush(connection_.display());
  if (route_) route_->End();
  _exit(status);
}

X11Window* X11Host::Find(winapi::WindowHandle handle) {
  for (const auto& window : windows_) {
    if (window->Id() != None && static_cast<winapi::WindowHandle>(window->Id()) == handle) {
      return window.get();
    }
  }
  return nullptr;
}

X11Window* X11Host::FirstWindow() {
  for (const auto& window : windows_) {
    if (window->Id() != None) return window.get();
  }
  return nullptr;
}

int X11Host::Run() {
  // Nothing to wait for when no window came up.
  if (FirstWindow() == nullptr) return host::kNoWindowStatus;
  // Asked once the window is on its way, so that the start waits for none of it.
  FollowDesktopSettings();
  for (;;) WaitAndDispatch();
}

void X11Host::WaitAndDispatch() {
  ::Display* display = connection_.display();
  // After a wait that found the socket quiet there is nothing new to read:
  // every read Xlib made before it took what came into Xlib's queue. Only
  // what is queued is handled then, sparing each tick a read that finds
  // nothing.
  const bool read = !socketQuiet_;
  socketQuiet_ = false;
  while ((read ? XPending(display) : XEventsQueued(display, QueuedAlready)) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    Dispatch(event);
  }
  const std::int64_t now = MonotonicNow();
  int wait = -1;
  for (const auto& window : windows_) {
    window->TickIfDue(now);
    const int due = window->WaitMs(now);
    if (due >= 0 && (wait < 0 || due < wait)) wait = due;
  }
  connection_.Flush();
  // Events read in with a reply are already queued: the socket has no more.
  if (XEventsQueued(display, QueuedAlready) > 0) return;
  pollfd fds[1 + PointerRoute::kMaxPollFds] = {{ConnectionNumber(display), POLLIN, 0}};
  const int routeFds = route_ ? route_->PollFds(fds + 1) : 0;
  const int ready = poll(fds, static_cast<nfds_t>(1 + routeFds), wait);
  socketQuiet_ = ready >= 0 && fds[0].revents == 0;
  if (ready > 0 && routeFds > 0) route_->Serve(fds + 1, routeFds);
}

void X11Host::Dispatch(XEvent& event) {
  if (claim_ != None && event.type == DestroyNotify && event.xdestroywindow.window == claim_) {
    OnClaimDestroyed();
    return;
  }
  if (OnDesktopSettings(event)) return;
  for (const auto& window : windows_) {
    if (window->OnManagerEvent(event)) return;
  }
  for (const auto& window : windows_) {
    if (window->Id() == event.xany.window) {
      window->OnEvent(event);
      return;
    }
  }
  if (event.type == SelectionRequest) {
    // Somebody asks the copy that runs for its claim's contents: there are none.
    const XSelectionRequestEvent& request = event.xselectionrequest;
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = None;
    reply.xselection.time = request.time;
    XSendEvent(connection_.display(), request.requestor, False, NoEventMask, &reply);
  }
}

// Another client destroyed the window that holds the claim, and with it the
// claim: it is made again. A copy that started in between holds it now and
// shows a face of its own, so this one ends, without saving, as when its
// window is destroyed.
void X11Host::OnClaimDestroyed() {
  claim_ = ClaimDisplay(connection_);
  if (claim_ == None) Quit(0);
}

}  // namespace x11
