"""Start-up, the settings file and the single instance, on the real program."""

import os
import subprocess
import sys

from rig import (FACE_H, FACE_W, TPP, XLIB_PRELUDE, case, double_click_and_wait, expect,
                 ini_text, saved_text, wait_for, wrong_face_pixels, ON_FACE)


@case(openbox=True)
def first_start_top_centre(desk):
    """No settings file: top edge, centred; topmost tool window; the double-click saves."""
    expect(desk.read_ini() is None, "a settings file is there before the first start")
    process = desk.start()
    window = desk.wait_window()
    # left = 28800 \ 2 - 2595 \ 2 = 13103 twips, at 15 twips a pixel 873.5 -> 874
    desk.wait_geometry(window, (874, 0, FACE_W, FACE_H))
    state = desk.net_wm_state(window)
    expect(all(f"_NET_WM_STATE_{s}" in state for s in ("ABOVE", "SKIP_TASKBAR", "SKIP_PAGER")),
           f"window state: {state}")
    if desk.host == "x11":
        kind = desk.x("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", check=False).stdout
        expect(kind.split("=")[-1].split() == ["_NET_WM_WINDOW_TYPE_UTILITY"],
               f"window type: {kind}")
        expect(desk.frame(window) == (874, 0, FACE_W, FACE_H),
               f"a frame of {desk.frame(window)} round the face at (874, 0)")
    points = ((ON_FACE[0], ON_FACE[1]), (86, 60), (30, 150), (140, 150))
    desk.wait_picture(wrong_face_pixels((874, 0), points), "the face shown", "shown")
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == saved_text(desk, 0, 874 * TPP),
           f"settings file: {desk.read_ini()!r}")


# fluxbox moves a window asked for near the top or left edge to (0, 0) when
# it first maps it: the first start's place is asked for once more.
case(first_start_top_centre, variants=("x11-fluxbox",))


@case
def saved_position_is_restored(desk):
    """A saved position places the window; saving again writes the same texts."""
    desk.write_ini(ini_text(1500, 3000))
    for round_trip in range(2):
        process = desk.start()
        window = desk.wait_window()
        desk.wait_geometry(window, (200, 100, FACE_W, FACE_H))
        double_click_and_wait(desk, process, window)
        expect(desk.read_ini() == ini_text(1500, 3000),
               f"round {round_trip}: settings file: {desk.read_ini()!r}")


@case
def second_start_ends_at_once(desk):
    """A second copy ends without a window and leaves the settings file alone."""
    desk.write_ini(ini_text(750, 1500))
    first = desk.start()
    window = desk.wait_window()
    desk.wait_geometry(window, (100, 50, FACE_W, FACE_H))
    before = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
    second = desk.start()
    code = desk.wait_exit(second, timeout=20)
    expect(code == 0, f"the second copy ended with {code}")
    expect(desk.windows() == [window], f"windows now: {desk.windows()}")
    expect(first.poll() is None, "the first copy ended too")
    after = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
    expect(before == after, f"settings file changed: {before} -> {after}")
    double_click_and_wait(desk, first, window)


# The window that holds the program's claim of the display: "owner" prints
# it (0 for none); "take" destroys it and claims the display for itself in
# one server grab, as a copy started at that moment would, prints "taken"
# and holds the claim until its input ends.
CLAIM_SCRIPT = XLIB_PRELUDE + r"""
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
for name in ("XGrabServer", "XUngrabServer"):
    getattr(x11, name).argtypes = [ctypes.c_void_p]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x11.XOpenDisplay(None)
claim = x11.XInternAtom(display, b"VorlaneSkellup.fMouseWatch", 0)
if sys.argv[1] == "owner":
    print(x11.XGetSelectionOwner(display, claim))
    sys.exit(0)
window = x11.XCreateSimpleWindow(display, x11.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
x11.XGrabServer(display)
x11.XDestroyWindow(display, x11.XGetSelectionOwner(display, claim))
x11.XSetSelectionOwner(display, claim, window, 0)
x11.XUngrabServer(display)
x11.XSync(display, 0)
print("taken", flush=True)
sys.stdin.read()
"""


def claim_owner(desk):
    out = subprocess.run([sys.executable, "-c", CLAIM_SCRIPT, "owner"], env=desk.env,
                         capture_output=True, text=True, timeout=30, check=True)
    return int(out.stdout)


@case(hosts=("x11",))
def claim_window_destroyed_from_outside(desk):
    """Another client destroys the unseen window that holds the running
    copy's claim of the display: the copy claims it again, so a second
    start still ends at once; where a copy started meanwhile holds the claim,
    the first one ends without saving."""
    desk.write_ini(ini_text(750, 1500))
    first = desk.start()
    window = desk.wait_window()
    desk.wait_geometry(window, (100, 50, FACE_W, FACE_H))
    destroyed = claim_owner(desk)
    expect(destroyed != 0, "nobody holds the claim of the display")
    desk.xdotool("windowclose", destroyed)
    wait_for(lambda: claim_owner(desk) not in (0, destroyed), 10, "the claim made again")
    second = desk.start()
    code = desk.wait_exit(second, timeout=20)
    expect(code == 0, f"the second copy ended with {code}")
    expect(desk.windows() == [window] and first.poll() is None,
           f"windows now: {desk.windows()}; the first copy: {first.poll()}")

    before = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
    other = subprocess.Popen([sys.executable, "-c", CLAIM_SCRIPT, "take"], env=desk.env,
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    desk.processes.append(other)
    expect(other.stdout.readline().strip() == "taken", "the claim was not taken")
    code = desk.wait_exit(first, timeout=15)
    expect(code == 0, f"the first copy ended with {code}")
    after = (desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns)
    expect(before == after, f"settings file changed: {before} -> {after}")
    other.stdin.close()
    other.wait(timeout=30)
    process = desk.start()
    window = desk.wait_window()
    double_click_and_wait(desk, process, window)


@case(hosts=("wine",))
def short_path_uses_the_same_settings_file(desk):
    """Started through its 8.3 path, the program reads and writes the long-named file."""
    desk.write_ini(ini_text(300, 450))
    short = desk.short_path(desk.exe_path)
    expect(short and "~" in short, f"no short path: {short!r}")
    process = desk.start(short)
    window = desk.wait_window()
    desk.wait_geometry(window, (30, 20, FACE_W, FACE_H))
    desk.xdotool("mousedown", 1)  # nothing may come of a stray press
    desk.xdotool("mouseup", 1)
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == ini_text(300, 450), f"settings file: {desk.read_ini()!r}")
    expect(sorted(os.listdir(desk.folder)) == ["VorlaneSkellup.exe", "VorlaneSkellup.ini"],
           f"program folder holds {os.listdir(desk.folder)}")


@case
def arguments_have_no_effect(desk):
    desk.write_ini(ini_text(150, 150))
    process = desk.start(args=("/Top=900", "--reset", "C:\\other.ini", "--display=:99"))
    window = desk.wait_window()
    desk.wait_geometry(window, (10, 10, FACE_W, FACE_H))
    double_click_and_wait(desk, process, window)
    expect(desk.read_ini() == ini_text(150, 150), f"settings file: {desk.read_ini()!r}")
