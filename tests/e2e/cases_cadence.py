"""The eyes keep up with the pointer: the face window's timer ticks every 70 ms."""

import ctypes
import statistics
import time

from cases_eyes import EYES, PUPIL, eyes_box, expected_eyes, sketch, start_at
from rig import CaseFailed, case, expect

# The face window at (400, 300): eye centres on the screen at (459, 433) and
# (516, 432). Each point is across the face from the one before, so that
# both pupils move at every step.
CROSSINGS = ((150, 150), (900, 800), (150, 800), (900, 150), (487, 20),
             (487, 1000), (20, 433), (1900, 433), (100, 100), (1000, 1000))
# A timer of 70 ms shows a move within one tick; one of 700 ms would take
# ten times that.
BOUND_S = 0.25


class ScreenBox:
    """A box of the screen read straight from the X server over a connection
    of the case's own: about a millisecond a read, where a screenshot by
    ImageMagick's import takes some 60 ms."""

    def __init__(self, display_name, box):
        self.x11 = x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetSubImage.restype = ctypes.c_void_p
        x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise CaseFailed(f"no connection to {display_name}")
        self.root = x11.XDefaultRootWindow(self.display)
        self.box = box
        # One image, filled anew by every read.
        self.image = x11.XGetImage(self.display, self.root, *box, 0xFFFFFF, 2)  # ZPixmap
        if not self.image:
            raise CaseFailed(f"the screen's box {box} could not be read")

    def read(self, points):
        """The colours (r, g, b) at screen points within the box, as the screen shows them now."""
        x0, y0, w, h = self.box
        if not self.x11.XGetSubImage(self.display, self.root, x0, y0, w, h, 0xFFFFFF, 2,
                                     self.image, 0, 0):
            raise CaseFailed(f"the screen's box {self.box} could not be read")
        colours = {}
        for x, y in points:
            p = self.x11.XGetPixel(self.image, x - x0, y - y0)
            colours[(x, y)] = ((p >> 16) & 255, (p >> 8) & 255, p & 255)
        return colours

    def close(self):
        # The image's memory goes with the process; the connection is closed.
        self.x11.XCloseDisplay(self.display)


def pupils(want):
    """Each eye's pupil pixels, in client pixels."""
    return [frozenset(p for p, colour in want.items()
                      if colour == PUPIL and abs(p[0] - ex) <= 8) for ex, _ in EYES]


@case
def eyes_follow_each_move_within_a_tick(desk):
    """Ten moves of the pointer across the face: from each move until the screen
    shows both pupils where they belong, the median time is within 250 ms."""
    left, top = 400, 300
    _, window = start_at(desk, left, top)
    box = eyes_box(left, top)
    screen = ScreenBox(desk.display, box)
    try:
        # The eyes are up and ticking before the first timed move.
        desk.xdotool("mousemove", 700, 600)
        settled = expected_eyes(left, top, (700, 600))
        points = [(left + x, top + y) for x, y in settled]
        deadline = time.monotonic() + 10
        while any(c != settled[(x - left, y - top)] for (x, y), c in screen.read(points).items()):
            if time.monotonic() > deadline:
                raise CaseFailed("the eyes never showed the pointer at (700, 600)")
            time.sleep(0.005)

        took, reads, read_time, previous = [], 0, 0.0, settled
        for pointer in CROSSINGS:
            want = expected_eyes(left, top, pointer)
            expect(all(a != b for a, b in zip(pupils(want), pupils(previous))),
                   f"a move to {pointer} would leave a pupil where it was")
            points = [(left + x, top + y) for x, y in want]
            # Each move comes soon after the tick that showed the one before,
            # so it waits most of an interval: the figures are near the interval.
            moved = time.monotonic()
            desk.xdotool("mousemove", *pointer)
            while True:
                before = time.monotonic()
                seen = screen.read(points)
                now = time.monotonic()
                reads, read_time = reads + 1, read_time + now - before
                wrong = [p for p, c in want.items() if seen[(left + p[0], top + p[1])] != c]
                if not wrong:
                    took.append(now - moved)
                    break
                if now - moved > 5:
                    shown = {(x - left, y - top): c for (x, y), c in seen.items()}
                    pictures = "\n".join(f"eye at {eye}, wanted and seen:\n"
                                         f"{sketch(want, shown, eye)}" for eye in EYES)
                    raise CaseFailed(f"pointer at {pointer}: after 5 s {len(wrong)} eye pixels "
                                     f"are wrong, first {wrong[:8]}\n{pictures}")
                time.sleep(0.002)
            previous = want
    finally:
        screen.close()
    median = statistics.median(took)
    figures = " ".join(f"{t * 1000:.0f}" for t in took)
    print(f"moves shown after (ms): {figures}; median {median * 1000:.0f} ms; "
          f"a read of the screen {read_time / reads * 1000:.2f} ms on average")
    expect(median < BOUND_S, f"the eyes took a median {median * 1000:.0f} ms to follow the "
                             f"pointer (each move: {figures} ms), wanted under "
                             f"{BOUND_S * 1000:.0f} ms")
