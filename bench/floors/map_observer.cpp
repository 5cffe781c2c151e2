// Starts a program and tells how long it took until a window of it came up:
// from just before the exec to the first MapNotify of a child of the root
// (the program's window, or the window manager's frame around it), as an X
// client listening on the root sees it. Then it kills the program and waits
// until that window is gone, so that the next start finds the display as
// this one did.
//
//     map_observer PROGRAM [ARGUMENTS...]    prints the seconds, e.g. 0.004321

#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>

extern char** environ;

namespace {

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The next MapNotify or DestroyNotify of a child of the root (of the one
// given, unless None), or false after timeout seconds.
bool WaitFor(Display* display, int type, Window window, double timeout, XEvent& event) {
  const double deadline = Now() + timeout;
  for (;;) {
    while (XPending(display) > 0) {
      XNextEvent(display, &event);
      if (event.type != type) continue;
      // The event's own window field is the root's here: the child is apart.
      const Window child = type == MapNotify ? event.xmap.window : event.xdestroywindow.window;
      if (window == None || child == window) return true;
    }
    const double left = deadline - Now();
    if (left <= 0) return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(left * 1000) + 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: map_observer PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double started = Now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[1], nullptr, nullptr, argv + 1, environ) != 0) {
    std::perror(argv[1]);
    return 2;
  }
  XEvent event;
  const bool mapped = WaitFor(display, MapNotify, None, 30, event);
  const double seconds = Now() - started;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  if (!mapped) {
    std::fprintf(stderr, "map_observer: no window of %s within 30 s\n", argv[1]);
    return 1;
  }
  std::printf("%.6f\n", seconds);
  // The window goes with the program's connection (a frame with the
  // window manager's handling of it).
  const Window window = event.xmap.window;
  if (!WaitFor(display, DestroyNotify, window, 10, event)) {
    std::fprintf(stderr, "map_observer: window 0x%lx outlived its program\n", window);
    return 1;
  }
  return 0;
}
