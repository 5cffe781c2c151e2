"""Small X clients the desks run in a Python of their own, on libX11 through
ctypes."""

# What the helper scripts below (and the cases') begin with: libX11 through
# ctypes, with the calls every one of them makes.
XLIB_PRELUDE = r"""
import ctypes, struct, sys, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
"""

# Maps small windows until the window manager manages one; exits 1 if it
# manages none within 60 s.
WM_READY_SCRIPT = XLIB_PRELUDE + r"""
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
wm_state = x11.XInternAtom(display, b"WM_STATE", 0)


def managed(window):
    # The window manager sets WM_STATE on the windows it manages.
    kind, form = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    x11.XGetWindowProperty(display, window, wm_state, 0, 2, 0, wm_state, ctypes.byref(kind),
                           ctypes.byref(form), ctypes.byref(count), ctypes.byref(after),
                           ctypes.byref(data))
    if data:
        x11.XFree(data)
    return kind.value == wm_state and count.value > 0


deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    window = x11.XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    tried = time.monotonic()
    while time.monotonic() - tried < 1:
        if managed(window):
            x11.XDestroyWindow(display, window)
            x11.XSync(display, 0)
            sys.exit(0)
        time.sleep(0.02)
    x11.XDestroyWindow(display, window)
sys.exit(1)
"""

# Draws filled rectangles on a window as any X client may, then reads their
# centres back; exits 1 if one of them is not in the colour drawn:
#   SPOIL_SCRIPT WINDOW R,G,B X,Y,W,H...
SPOIL_SCRIPT = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCreateGC.restype = ctypes.c_void_p
x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                               ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
window = int(sys.argv[1])
r, g, b = map(int, sys.argv[2].split(","))
colour = (r << 16) | (g << 8) | b
gc = x11.XCreateGC(display, window, 0, None)
x11.XSetForeground(display, gc, colour)
boxes = [tuple(map(int, box.split(","))) for box in sys.argv[3:]]
for x, y, w, h in boxes:
    x11.XFillRectangle(display, window, gc, x, y, w, h)
x11.XSync(display, 0)
seen = []
for x, y, w, h in boxes:
    image = x11.XGetImage(display, window, x + w // 2, y + h // 2, 1, 1, 0xFFFFFF, 2)  # ZPixmap
    seen.append(x11.XGetPixel(image, 0, 0) & 0xFFFFFF if image else None)
x11.XCloseDisplay(display)
print(" ".join("%06x" % s if s is not None else "none" for s in seen))
sys.exit(0 if all(s == colour for s in seen) else 1)
"""
