"""The face window's outline, dragging, the other buttons and closing, on the real program."""

import os
import signal
import subprocess
import sys

from rig import (FACE_H, FACE_W, MANAGED, ON_FACE, TPP, CaseFailed, case,
                 double_click_and_wait, expect, ini_text, load_face, wait_for)


EYES = ((59, 133), (116, 132))
EYE_REACH = 7  # the painted white disc has radius 6: its edge changes with the pointer
BACKDROP = (0, 160, 80)  # not a colour of the picture
BLACK = (0, 0, 0)
START = (200, 100)  # where the settings file below puts the face
START_INI = ini_text(START[1] * TPP, START[0] * TPP)

# A solid window that logs every button press it gets as "button x y" (root
# coordinates), after a first line "ready" once it is on the screen.
BACKDROP_SCRIPT = r"""
import sys, tkinter
log, geometry, colour, managed = sys.argv[1:]
root = tkinter.Tk()
root.title("backdrop")
# Under a window manager a desktop window, as a desktop's own is: composited
# managers draw override-redirect windows above the others.
if managed == "1":
    root.attributes("-type", "desktop")
else:
    root.overrideredirect(True)
root.geometry(geometry)
root.configure(background=colour)
out = open(log, "a")
def note(line):
    out.write(line + "\n")
    out.flush()
root.bind("<ButtonPress>", lambda e: note(f"{e.num} {e.x_root} {e.y_root}"))
# Beneath every other window, the face's too, with or without a window manager.
root.after(0, lambda: (root.wait_visibility(), root.lower(), root.update(), note("ready")))
root.mainloop()
"""


def show_backdrop(desk, left, top, width, height):
    """Maps the backdrop window; returns the file its presses go to."""
    log = os.path.join(desk.dir, "backdrop-presses.txt")
    colour = "#%02x%02x%02x" % BACKDROP
    desk.processes.append(subprocess.Popen(
        [sys.executable, "-c", BACKDROP_SCRIPT, log, f"{width}x{height}+{left}+{top}", colour,
         "1" if desk.window_manager else "0"],
        env=desk.env))
    wait_for(lambda: os.path.exists(log) and read_presses(log)[:1] == ["ready"], 30,
             "the backdrop window")
    return log


def read_presses(log):
    with open(log) as f:
        return f.read().splitlines()


def start_at_start(desk):
    desk.write_ini(START_INI)
    process = desk.start()
    window = desk.wait_window()
    desk.wait_geometry(window, (*START, FACE_W, FACE_H))
    return process, window


def screen_rect(desk, window):
    g = desk.geometry(window)
    return g["x"], g["y"], g["width"], g["height"]


def drag(desk, button, start, delta, steps=5):
    """Presses at start, moves by delta in steps, releases at the end."""
    x0, y0 = start
    desk.xdotool("mousemove", x0, y0)
    desk.xdotool("mousedown", button)
    for i in range(1, steps + 1):
        desk.xdotool("mousemove", x0 + delta[0] * i // steps, y0 + delta[1] * i // steps)
    desk.xdotool("mouseup", button)


def outline_mismatches(shot, left, top, face):
    """Pixels of the face window's rectangle that differ from picture-over-backdrop."""
    wrong = []
    for y in range(FACE_H):
        for x in range(FACE_W):
            seen, own = shot.pixel(left + x, top + y), face[y][x]
            near_eye = any((x - ex) ** 2 + (y - ey) ** 2 <= EYE_REACH ** 2 for ex, ey in EYES)
            if own == BLACK:
                good, wanted = seen == BACKDROP, "backdrop"
            elif near_eye:
                good, wanted = seen != BACKDROP, "not backdrop"
            else:
                good, wanted = seen == own, own
            if not good:
                wrong.append(((x, y), seen, wanted))
    return wrong


@case(openbox=True)
def outline_shows_the_window_beneath_exactly_outside_the_face(desk):
    """Over the window's rectangle: the picture where it is not black, the backdrop elsewhere."""
    expect_outline_over_backdrop(desk, *start_at_start(desk))


def expect_outline_over_backdrop(desk, process, window):
    """The started face over a backdrop shows exactly its outline; then it is closed."""
    face = load_face()
    expect(all(BACKDROP not in row for row in face), "the backdrop colour is in the picture")
    # Wider than the face window on every side: the white root must show nowhere.
    show_backdrop(desk, START[0] - 20, START[1] - 20, FACE_W + 40, FACE_H + 40)
    desk.xdotool("windowraise", window)
    desk.xdotool("mousemove", 1900, 1000)
    desk.wait_picture(lambda shot: outline_mismatches(shot, *START, face),
                      "the outlined face over the backdrop ((x, y), seen, wanted)", "outline",
                      timeout=20, interval=0.2)
    double_click_and_wait(desk, process, window)


# Client points and whether a press there passes through to the window beneath.
PRESS_POINTS = [
    ((0, 0), True),            # top-left corner of the rectangle
    ((FACE_W - 1, FACE_H - 1), True),  # bottom-right corner
    ((FACE_W - 1, 0), True),   # top-right corner
    ((160, 113), True),        # a black notch between two runs of one row
    (ON_FACE, False),          # on the face: the face takes it
    ((86, 60), False),
    ((170, 133), False),       # the rightmost face pixel of its row
]


@case(openbox=True)
def presses_outside_the_outline_reach_the_window_beneath(desk):
    process, window = start_at_start(desk)
    log = show_backdrop(desk, START[0] - 20, START[1] - 20, FACE_W + 40, FACE_H + 40)
    desk.xdotool("windowraise", window)
    wanted = ["ready"]
    for (x, y), through in PRESS_POINTS:
        desk.xdotool("mousemove", START[0] + x, START[1] + y)
        desk.xdotool("click", 1)
        if through:
            wanted.append(f"1 {START[0] + x} {START[1] + y}")
    # A last press beside the face: once it is logged, every earlier one is.
    marker = f"1 {START[0] - 10} {START[1] - 10}"
    desk.xdotool("mousemove", START[0] - 10, START[1] - 10)
    desk.xdotool("click", 1)
    wanted.append(marker)
    try:
        wait_for(lambda: marker in read_presses(log), 15, "the backdrop to log the last press")
    except CaseFailed:
        pass  # the comparison below says what came
    seen = read_presses(log)
    expect(seen == wanted, f"the backdrop logged {seen}, wanted {wanted}")
    expect(process.poll() is None, f"the program ended with {process.poll()}")
    expect(screen_rect(desk, window) == (*START, FACE_W, FACE_H),
           f"the face moved to {screen_rect(desk, window)}")
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == START_INI, f"settings file: {desk.read_ini()!r}")


# Successive drags: the client point grabbed and how far the pointer goes.
DRAGS = [
    ((86, 200), (137, 61)),
    ((160, 130), (-380, 340)),  # partly off the left edge
    ((140, 60), (3, -2)),       # a few pixels only
    ((90, 240), (600, -560)),   # partly off the top edge
]


@case(openbox=True)
def drags_move_the_face_by_the_distance_and_the_double_click_saves_there(desk):
    process, window = start_at_start(desk)
    x, y = START
    for (gx, gy), (dx, dy) in DRAGS:
        drag(desk, 1, (x + gx, y + gy), (dx, dy))
        x, y = desk.placed((x + dx, y + dy))
        desk.wait_geometry(window, (x, y, FACE_W, FACE_H))
    expect(desk.read_ini() == START_INI, f"a drag wrote the settings file: {desk.read_ini()!r}")
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == ini_text(y * TPP, x * TPP),
           f"settings file after the drags to ({x}, {y}): {desk.read_ini()!r}")


def press(button, count):
    return lambda desk, at: (desk.xdotool("mousemove", *at),
                             desk.xdotool("click", "--repeat", count, "--delay", 100, button))


# Presses of the other buttons, each followed by a left drag that shows the
# program went on and moved by that drag alone.
OTHER_BUTTONS = [
    ("right click", press(3, 1)),
    ("right double-click", press(3, 2)),
    ("right drag", lambda desk, at: drag(desk, 3, at, (120, 90))),
    ("middle click", press(2, 1)),
    ("middle double-click", press(2, 2)),
    ("middle drag", lambda desk, at: drag(desk, 2, at, (-100, 70))),
]


@case(openbox=True)
def right_and_middle_buttons_do_nothing(desk):
    process, window = start_at_start(desk)
    before = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
    x, y = START
    for n, (name, action) in enumerate(OTHER_BUTTONS):
        action(desk, (x + ON_FACE[0], y + ON_FACE[1]))
        # Grab points alternate so that no two left presses make a double-click.
        grab = (86, 60) if n % 2 else (40, 150)
        step = (25 + 5 * n, 20)
        drag(desk, 1, (x + grab[0], y + grab[1]), step)
        x, y = x + step[0], y + step[1]
        try:
            desk.wait_geometry(window, (x, y, FACE_W, FACE_H))
        except CaseFailed as failure:
            expect(False, f"after the {name}: {failure}; the program "
                   f"{'runs' if process.poll() is None else 'ended'}")
        after = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
        expect(after == before, f"after the {name} the settings file is {after}, was {before}")
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == ini_text(y * TPP, x * TPP), f"settings file: {desk.read_ini()!r}")


# What a window manager's close button does: send WM_DELETE_WINDOW, which
# Wine turns into SC_CLOSE and then WM_CLOSE.
DELETE_WINDOW_SCRIPT = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(Event)]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
x11.XCloseDisplay(display)  # flushes the event out
sys.exit(0 if sent else 1)
"""


def close_as_a_window_manager(desk, window):
    subprocess.run([sys.executable, "-c", DELETE_WINDOW_SCRIPT, str(window)], env=desk.env,
                   check=True, timeout=30)


def close_with_alt_f4(desk, window):
    g = desk.geometry(window)
    desk.xdotool("mousemove", g["x"] + ON_FACE[0], g["y"] + ON_FACE[1])
    desk.xdotool("key", "alt+F4")


def close_with_taskkill(desk, window):
    # Without /f taskkill posts WM_CLOSE to the process's top-level windows.
    subprocess.run(["wine", "taskkill", "/im", "VorlaneSkellup.exe"], env=desk.env, check=True,
                   timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def close_with_signal(number):
    def close(desk, window):
        desk.starts[-1][0].send_signal(number)
    return close


# An unusual spelling: any write by the program would rewrite it in its own.
HAND_WRITTEN_INI = b"; placed by hand\r\n[Vorlane Skellup]\r\n\r\nTop = 1500\r\nLeft = 3000\r\n"

# How it is closed, what the settings file holds, where, and the exit status
# (None: whatever a signal's end gives).
CLOSINGS = [
    ("wm_delete_window", close_as_a_window_manager, HAND_WRITTEN_INI,
     ("wine", "x11", *MANAGED), 0),
    # Without a window manager only Wine itself knows Alt+F4.
    ("alt_f4", close_with_alt_f4, HAND_WRITTEN_INI, ("wine", *MANAGED), 0),
    ("taskkill", close_with_taskkill, None, ("wine",), 0),
    ("sigterm", close_with_signal(signal.SIGTERM), HAND_WRITTEN_INI, ("x11",), None),
    ("sigint", close_with_signal(signal.SIGINT), None, ("x11",), None),
]


def closing_case(closer, content, status):
    def run(desk):
        if content is not None:
            desk.write_ini(content)
        before = desk.read_ini(), content and os.stat(desk.ini_unix).st_mtime_ns
        process = desk.start()
        window = desk.wait_window()
        # Moved first, so that saving would write a position the file does not hold.
        g = desk.geometry(window)
        drag(desk, 1, (g["x"] + ON_FACE[0], g["y"] + ON_FACE[1]), (-70, 150))
        desk.wait_geometry(window, (g["x"] - 70, g["y"] + 150, FACE_W, FACE_H))
        closer(desk, window)
        code = desk.wait_exit(process, timeout=20)
        expect(status is None or code == status, f"the program ended with {code}")
        expect(desk.mapped_windows() == [], f"face windows left: {desk.mapped_windows()}")
        after = desk.read_ini(), content and os.stat(desk.ini_unix).st_mtime_ns
        expect(after == before, f"settings file {before} became {after}")
        files = [desk.exe_name] + ([os.path.basename(desk.ini_unix)] if content else [])
        expect(sorted(os.listdir(desk.folder)) == sorted(files),
               f"program folder holds {os.listdir(desk.folder)}")
    return run


for _name, _closer, _content, _variants, _status in CLOSINGS:
    _run = closing_case(_closer, _content, _status)
    _run.__name__ = f"closing_by_{_name}_ends_and_writes_nothing"
    _run.__doc__ = "The program ends without touching the settings file."
    case(_run, variants=_variants)
