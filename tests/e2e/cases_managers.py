"""The Linux program under window managers that come up late or place
windows their own way."""

import os
import subprocess
import sys

from rig import (FACE_H, FACE_W, MANAGED, TPP, XLIB_PRELUDE, case, double_click_and_wait, expect,
                 ini_text, wait_for)

START = (300, 200)

# Takes the root's SubstructureRedirect as a starting window manager does
# and notes each MapRequest it gets in the file LOG. "lose": it grants none,
# as a manager that drops maps, and owns WM_S0 until another manager takes
# it. "hold": it grants the first only once another request reaches it, as
# openbox does with a map that comes while it starts, and grants moves.
# REDIRECT_SCRIPT LOG lose|hold
REDIRECT_SCRIPT = XLIB_PRELUDE + r"""
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
failed = []
HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
handler = HANDLER(lambda display, error: failed.append(1) or 0)
x11.XSetErrorHandler(handler)
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
log = open(sys.argv[1], "a")
hold = sys.argv[2] == "hold"
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XMoveWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
class Configure(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int)]
deadline = time.monotonic() + 30
while True:
    # BadAccess while the manager before has not quite gone.
    failed.clear()
    x11.XSelectInput(display, root, 1 << 20)  # SubstructureRedirectMask
    x11.XSync(display, 0)
    if not failed:
        break
    if time.monotonic() > deadline:
        sys.exit(1)
    time.sleep(0.02)
if not hold:
    owner = x11.XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0)
    x11.XSetSelectionOwner(display, x11.XInternAtom(display, b"WM_S0", 0), owner, 0)
    x11.XSync(display, 0)
log.write("ready\n")
log.flush()
event = (ctypes.c_long * 24)()
held = None
while time.monotonic() < deadline or held:
    while x11.XPending(display):
        x11.XNextEvent(display, event)
        if event[0] & 0xFFFFFFFF == 29:  # SelectionClear: another manager takes the screen
            sys.exit(0)
        if event[0] & 0xFFFFFFFF == 23:  # ConfigureRequest: moves are granted
            request = Configure.from_buffer(event)
            x11.XMoveWindow(display, request.window, request.x, request.y)
            x11.XSync(display, 0)
        if held and held != "granted":
            x11.XMapWindow(display, held)
            x11.XSync(display, 0)
            log.write("granted\n")
            log.flush()
            held = "granted"
        elif held is None and event[0] & 0xFFFFFFFF == 20:  # MapRequest; [5] is its window
            log.write("map %d\n" % event[5])
            log.flush()
            if hold:
                held = event[5]
    time.sleep(0.02)
sys.exit(1)
"""


def notes(log):
    try:
        with open(log) as f:
            return f.read().split()
    except FileNotFoundError:
        return []


@case(variants=MANAGED)
def face_whose_map_was_lost_shows_when_a_manager_comes_up(desk):
    """The face is started while a window manager that loses its maps holds
    the screen; the manager that then takes the screen from it shows the
    face where it was asked to be."""
    manager = desk.window_manager
    desk.stop_window_manager()
    log = os.path.join(desk.dir, "redirect.txt")
    starting = subprocess.Popen([sys.executable, "-c", REDIRECT_SCRIPT, log, "lose"],
                                env=desk.env)
    desk.processes.append(starting)
    wait_for(lambda: notes(log)[:1] == ["ready"], 30, "the root's redirect")
    desk.write_ini(ini_text(START[1] * TPP, START[0] * TPP))
    process = desk.start()
    wait_for(lambda: "map" in notes(log), 30, "the face's map to be redirected")
    expect(desk.mapped_windows() == [], "the face was mapped without a window manager")
    desk.start_window_manager(manager, replace=True)
    expect(desk.wait_exit(starting) == 0, "the redirecting client failed")
    window = desk.wait_window()
    desk.wait_geometry(window, (*START, FACE_W, FACE_H))
    wm_state = desk.x("xprop", "-id", window, "WM_STATE", check=False).stdout
    expect("Normal" in wm_state, f"the face is not managed: {wm_state}")
    state = desk.net_wm_state(window)
    expect(all(f"_NET_WM_STATE_{s}" in state for s in ("ABOVE", "SKIP_TASKBAR", "SKIP_PAGER")),
           f"window state: {state}")
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == ini_text(START[1] * TPP, START[0] * TPP),
           f"settings file: {desk.read_ini()!r}")


@case(hosts=("x11",))
def face_whose_map_is_held_back_asks_again(desk):
    """A starting manager holds the face's map back until another request
    reaches it: the face, still unmapped a moment later, maps again."""
    log = os.path.join(desk.dir, "redirect.txt")
    desk.processes.append(subprocess.Popen([sys.executable, "-c", REDIRECT_SCRIPT, log, "hold"],
                                           env=desk.env))
    wait_for(lambda: notes(log)[:1] == ["ready"], 30, "the root's redirect")
    desk.write_ini(ini_text(START[1] * TPP, START[0] * TPP))
    process = desk.start()
    window = desk.wait_window()
    desk.wait_geometry(window, (*START, FACE_W, FACE_H))
    expect(notes(log)[-1:] == ["granted"], f"the redirecting client noted {notes(log)}")
    double_click_and_wait(desk, process, window)
