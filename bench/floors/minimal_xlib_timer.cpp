// The least a program with the face window's timer can do on X11: a plain
// 173 x 250 window at (400, 300) whose 70 ms timer, on a fixed grid, makes
// one XQueryPointer a tick and draws nothing. Between ticks it waits in
// poll() on the connection, as the face does. bench/linux/x11_cpu.py sets
// the face program's CPU against this one's.
//
// Built with PUT_EACH_TICK it is minimal_xlib_paint, the reference for what
// any painting costs: the same, plus one 15 x 15 XPutImage to the window each
// tick, black and white in turn so that every tick changes the screen.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <cstdint>

namespace {

constexpr std::int64_t kInterval = 70'000'000;  // ns

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

#ifdef PUT_EACH_TICK
constexpr char kName[] = "MinimalXlibPaint";
constexpr int kBlock = 15;
std::uint32_t pixels[2][kBlock * kBlock];  // black, then white
#else
constexpr char kName[] = "MinimalXlibTimer";
#endif

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 400, 300, 173,
                                            250, 0, 0, WhitePixel(display, screen));
  XStoreName(display, window, kName);
  XMapWindow(display, window);
#ifdef PUT_EACH_TICK
  GC gc = XCreateGC(display, window, 0, nullptr);
  XImage* blocks[2];
  for (int i = 0; i < 2; ++i) {
    for (std::uint32_t& p : pixels[i]) p = i == 0 ? 0 : 0xFFFFFF;
    blocks[i] = XCreateImage(display, DefaultVisual(display, screen),
                             static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, 0,
                             reinterpret_cast<char*>(pixels[i]), kBlock, kBlock, 32, kBlock * 4);
    if (blocks[i] == nullptr) return 1;
  }
  int shown = 0;
#endif
  std::int64_t next = Now() + kInterval;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
    }
    std::int64_t now = Now();
    if (now >= next) {
      next += ((now - next) / kInterval + 1) * kInterval;
      Window root = None;
      Window child = None;
      int rootX = 0;
      int rootY = 0;
      int windowX = 0;
      int windowY = 0;
      unsigned mask = 0;
      XQueryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
#ifdef PUT_EACH_TICK
      shown ^= 1;
      XPutImage(display, window, gc, blocks[shown], 0, 0, 52, 126, kBlock, kBlock);
#endif
      XFlush(display);
      now = Now();
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    // A tick that ran past the next one's time waits not at all (a negative
    // time would wait for ever).
    poll(&connection, 1, now >= next ? 0 : static_cast<int>((next - now + 999'999) / 1'000'000));
  }
}
