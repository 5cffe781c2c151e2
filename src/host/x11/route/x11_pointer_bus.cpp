// PointerRoute's life: its start on a desktop that has a route, the ending
// signals that reach the event loop through a pipe, what the loop's poll()
// waits on and serves, and the one end (the script out of KWin, the bus
// left) that every way out of the program takes.
#include "x11_pointer_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "x11_pointer_bus_shared.h"

namespace x11 {

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

PointerRoute* running = nullptr;  // the one route, for the X server's going away
XIOErrorHandler previousLost = nullptr;
int signalPipe[2] = {-1, -1};
struct sigaction previousActions[std::size(kEndSignals)];

void OnEndSignal(int signal) {
  const int saved = errno;
  const char number = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &number, 1);
  errno = saved;
}

void ReleaseEndSignals() {
  if (signalPipe[0] < 0) return;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &previousActions[i], nullptr);
  }
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

}  // namespace

bool bus::CatchEndSignals() {
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
    sigaction(kEndSignals[i], &action, &previousActions[i]);
  }
  return true;
}

std::unique_ptr<PointerRoute> PointerRoute::Start(::Display* display, int screen) {
  if (!InWaylandSession(std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_SESSION_TYPE"))) {
    return nullptr;
  }
  const RouteDesktop desktop = DesktopOf(std::getenv("XDG_CURRENT_DESKTOP"));
  if (desktop == RouteDesktop::kNone) return nullptr;
  const sdbus::Library* sd = sdbus::Load();
  if (sd == nullptr) return nullptr;
  sdbus::Bus* bus = nullptr;
  if (sd->open_user(&bus) < 0) return nullptr;
  std::unique_ptr<PointerRoute> route(new PointerRoute(
      *sd, bus, RouteBusName(DisplayString(display)), display, RootWindow(display, screen),
      DisplayWidth(display, screen), DisplayHeight(display, screen)));
  // The name tells the program on the bus. A second copy never gets here, so
  // a client that holds it squats: it gets nothing (the script calls the
  // program's unique name), and the script of that name is still ours.
  static_cast<void>(sd->request_name(bus, route->name_.c_str(), 0));
  if (!(desktop == RouteDesktop::kKWin ? route->StartKWin() : route->StartGnome())) {
    return nullptr;
  }
  running = route.get();
  previousLost = XSetIOErrorHandler(OnConnectionLost);
  route->ProcessAll();
  return route;
}

PointerRoute::PointerRoute(const sdbus::Library& sd, sdbus::Bus* bus, std::string name,
                           ::Display* display, ::Window root, std::int32_t rootWidth,
                           std::int32_t rootHeight)
    : sd_(sd),
      bus_(bus),
      name_(std::move(name)),
      display_(display),
      root_(root),
      rootWidth_(rootWidth),
      rootHeight_(rootHeight) {}

PointerRoute::~PointerRoute() {
  End();
  if (running == this) running = nullptr;
}

int PointerRoute::PollFds(pollfd* fds) {
  int count = 0;
  if (bus_ != nullptr) {
    const int fd = sd_.get_fd(bus_);
    const int events = sd_.get_events(bus_);
    if (fd >= 0 && events >= 0) fds[count++] = {fd, static_cast<short>(events), 0};
  }
  if (signalPipe[0] >= 0) fds[count++] = {signalPipe[0], POLLIN, 0};
  return count;
}

void PointerRoute::Serve(const pollfd* fds, int count) {
  for (int i = 0; i < count; ++i) {
    if (fds[i].revents == 0) continue;
    if (fds[i].fd == signalPipe[0]) {
      char number = 0;
      if (read(signalPipe[0], &number, 1) == 1) {
        // Ends as the signal would have ended it.
        End();
        signal(number, SIG_DFL);
        raise(number);
      }
    } else {
      ProcessAll();
    }
  }
}

void PointerRoute::ProcessAll() {
  if (bus_ == nullptr) return;
  int processed = 1;
  for (int i = 0; i < 1000 && processed > 0; ++i) {
    processed = sd_.process(bus_, nullptr);
    if (processed == 0 && askShell_) {
      AskShell();
      processed = 1;  // the call may have read more in
    }
  }
  if (processed < 0) {
    // The bus is gone: X alone answers from now on, and the loop stops
    // waiting on it.
    Drop();
    sd_.flush_close_unref(bus_);
    bus_ = nullptr;
  }
}

void PointerRoute::End() {
  if (scriptLoaded_) {
    scriptLoaded_ = false;
    UnloadScript();
  }
  if (!scriptFile_.empty()) {
    unlink(scriptFile_.c_str());
    scriptFile_.clear();
  }
  if (bus_ != nullptr) {
    sd_.flush_close_unref(bus_);
    bus_ = nullptr;
  }
  ReleaseEndSignals();
  Drop();
}

int PointerRoute::OnConnectionLost(::Display* display) {
  if (running != nullptr) running->End();
  return previousLost != nullptr ? previousLost(display) : 0;
}

}  // namespace x11
