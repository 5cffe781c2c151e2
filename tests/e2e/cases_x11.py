"""What only the Linux program has to do on an X display: keep itself above
without a window manager, end with the X server, say when there is no
display."""

import os
import signal
import subprocess
import sys

from rig import (FACE_H, FACE_W, ON_FACE, TPP, case, expect, ini_text, load_face,
                 wrong_face_pixels)

START = (300, 200)

# A plain managed window of one colour at a place, until killed.
COVER_SCRIPT = r"""
import sys, tkinter
geometry, colour = sys.argv[1:]
root = tkinter.Tk()
root.title("cover")
root.geometry(geometry)
root.configure(background=colour)
root.mainloop()
"""


def start_at_start(desk):
    desk.write_ini(ini_text(START[1] * TPP, START[0] * TPP))
    process = desk.start()
    window = desk.wait_window()
    desk.wait_geometry(window, (*START, FACE_W, FACE_H))
    return process, window


@case(hosts=("x11",), openbox=True)
def face_stays_above_a_window_raised_over_it(desk):
    """A window raised over the face goes beneath it: by the window manager's
    hand under openbox, by the face's own without one."""
    process, window = start_at_start(desk)
    points = ((86, 60), ON_FACE, (30, 150), (140, 150))
    desk.wait_picture(wrong_face_pixels(START, points), "the face", "before")
    cover = subprocess.Popen([sys.executable, "-c", COVER_SCRIPT,
                              f"{FACE_W}x{FACE_H}+{START[0] + 40}+{START[1] + 30}", "#2050a0"],
                             env=desk.env)
    desk.processes.append(cover)
    covered = ((86, 60), ON_FACE, (140, 150))  # under the cover's rectangle
    for attempt in range(3):
        out = desk.x("xdotool", "search", "--sync", "--onlyvisible", "--name", "^cover$")
        for other in out.stdout.split():
            desk.xdotool("windowraise", other)
            # Another program's window active too: KWin can hide the
            # utility windows of programs that are not.
            if desk.window_manager:
                desk.xdotool("windowactivate", "--sync", other)
        desk.wait_picture(wrong_face_pixels(START, covered), f"the face above, raise {attempt}",
                          f"raised-{attempt}")
    expect(process.poll() is None, f"the program ended with {process.poll()}")


@case(hosts=("x11",))
def x_server_going_away_ends_the_program_without_writing(desk):
    """The X server ends under the program: the program ends too, quietly,
    and leaves the settings file as it was."""
    process, window = start_at_start(desk)
    g = desk.geometry(window)
    # Moved first, so that a save would write a position the file does not hold.
    desk.xdotool("mousemove", g["x"] + ON_FACE[0], g["y"] + ON_FACE[1])
    desk.xdotool("mousedown", 1)
    desk.xdotool("mousemove", g["x"] + ON_FACE[0] + 60, g["y"] + ON_FACE[1] + 40)
    desk.xdotool("mouseup", 1)
    desk.wait_geometry(window, (START[0] + 60, START[1] + 40, FACE_W, FACE_H))
    before = desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns
    desk.xvfb.send_signal(signal.SIGTERM)
    desk.xvfb.wait(timeout=30)
    desk.xvfb = None
    code = desk.wait_exit(process, timeout=20)
    expect(code == 1, f"the program ended with {code}")
    expect((desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns) == before,
           f"the settings file changed: {desk.read_ini()!r}")
    with open(desk.starts[-1][1], "rb") as f:
        said = f.read()
    expect(said == b"", f"the program said {said!r}")
    expect(sorted(os.listdir(desk.folder)) == ["VorlaneSkellup", "VorlaneSkellup.ini"],
           f"program folder holds {os.listdir(desk.folder)}")


@case(hosts=("x11",))
def no_display_ends_at_once_saying_so(desk):
    """Without a display to open the program ends with status 1 and one line
    on standard error, touching nothing."""
    desk.write_ini(ini_text(300, 450))
    before = desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns
    for display in (None, ":4711", "no-such-host:0"):
        env = dict(desk.env)
        env.pop("DISPLAY", None)
        if display:
            env["DISPLAY"] = display
        out = subprocess.run([desk.program_file], env=env, capture_output=True, timeout=60)
        lines = out.stderr.decode(errors="replace").splitlines()
        expect(out.returncode == 1 and len(lines) == 1 and out.stdout == b"",
               f"DISPLAY={display}: status {out.returncode}, said {out.stdout!r} and {lines}")
        expect("display" in lines[0], f"DISPLAY={display}: said {lines[0]!r}")
    expect((desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns) == before,
           "the settings file changed")
    expect(sorted(os.listdir(desk.folder)) == ["VorlaneSkellup", "VorlaneSkellup.ini"],
           f"program folder holds {os.listdir(desk.folder)}")
