// The least a program showing a window like the face window can do on X11:
// a plain 173 x 250 window at (400, 300), mapped, then waiting in XNextEvent;
// no picture, no shape, no timer, no settings file. bench/linux/x11_start.py
// sets the face program's start-up against this one's, bench/linux/x11_cpu.py
// its memory.

#include <X11/Xlib.h>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 1;
  const int screen = DefaultScreen(display);
  const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 400, 300, 173,
                                            250, 0, 0, WhitePixel(display, screen));
  XStoreName(display, window, "MinimalXlibWindow");
  XMapWindow(display, window);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
  }
}
