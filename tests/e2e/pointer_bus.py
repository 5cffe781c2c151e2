#!/usr/bin/env python3
"""The Linux program's pointer route on the session bus, against a stand-in
for KWin's scripting (fake_kwin.py) on a bus of its own and the program on
an Xvfb of its own: what a Plasma session gives it, without KWin.

    pointer_bus.py CASE --exe PROGRAM --work DIR
    pointer_bus.py --list

Each case starts the program as in a Wayland session (WAYLAND_DISPLAY set),
unless it says otherwise, and checks what it asks of KWin and how its eyes
take what "KWin" tells it. Needs dbus-daemon, Xvfb, ImageMagick's import,
xwininfo and python3-gi.
"""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import rig  # noqa: E402
from rig import CaseFailed, start_xvfb  # noqa: E402
NAME = "org.vorlaneskellup.VorlaneSkellup.Display{}"
TIMEOUT = 20


def wait_for(condition, what, timeout=TIMEOUT):
    return rig.wait_for(condition, timeout, what)


class Desk:
    """An Xvfb, a session bus and the stand-in for KWin, in one folder."""

    def __init__(self, work, exe):
        self.dir = work
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(os.path.join(work, "run"))
        os.chmod(os.path.join(work, "run"), 0o700)
        self.processes = []
        self.xvfb, display = start_xvfb(1280, 800)
        self.processes.append(self.xvfb)
        self.display = display.lstrip(":")
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, text=True)
        self.processes.append(self.bus)
        address = self.bus.stdout.readline().strip()
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XAUTHORITY")}
        self.env.update(DISPLAY=":" + self.display, DBUS_SESSION_BUS_ADDRESS=address,
                        XDG_RUNTIME_DIR=os.path.join(work, "run"),
                        HOME=os.path.join(work, "run"), XDG_CONFIG_HOME=os.path.join(work, "run"))
        self.name = NAME.format(self.display)
        self.log = os.path.join(work, "kwin.log")
        self.kwin = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "fake_kwin.py"),
                                      self.log], env=self.env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.processes.append(self.kwin)
        if self.kwin.stdout.readline().strip() != "ready":
            raise CaseFailed("the stand-in for KWin did not start")
        self.exe = os.path.join(work, "program", "VorlaneSkellup")
        os.makedirs(os.path.dirname(self.exe))
        shutil.copy(exe, self.exe)

    def start(self, wayland=True):
        env = dict(self.env)
        if wayland:
            env["WAYLAND_DISPLAY"] = "wayland-test"
        program = subprocess.Popen([self.exe], env=env, stderr=subprocess.PIPE)
        self.processes.append(program)
        return program

    def window(self, program):
        def shown():
            if program.poll() is not None:
                raise CaseFailed(f"the program ended with {program.returncode}")
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env,
                                  capture_output=True, text=True).stdout
            for line in tree.splitlines():
                if '"VorlaneSkellup"' in line and "173x250" in line:
                    return line.split()[0]
            return None
        return wait_for(shown, "window of the program")

    def picture(self, window):
        return subprocess.run(["import", "-window", window, "rgb:-"], env=self.env,
                              capture_output=True, check=True).stdout

    def calls(self):
        """What the program asked of KWin, in order."""
        try:
            with open(self.log) as f:
                return [line.split()[0] for line in f]
        except OSError:
            return []

    def tell(self, signature, *values, sender="kwin"):
        """A Pointer call to the program, from KWin or from another client;
        the error's name, or "ok"."""
        if sender == "kwin":
            self.kwin.stdin.write(f"call {self.name} {signature} {' '.join(map(str, values))}\n")
            self.kwin.stdin.flush()
            return self.kwin.stdout.readline().strip()
        result = subprocess.run(
            ["gdbus", "call", "--session", "-d", self.name, "-o",
             "/org/vorlaneskellup/VorlaneSkellup", "-m",
             "org.vorlaneskellup.VorlaneSkellup.Pointer", *map(str, values)],
            env=self.env, capture_output=True, text=True)
        return "ok" if result.returncode == 0 else result.stderr.split(":")[2].strip()

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()


def settled_picture(desk, window):
    """The window's picture once it has stayed the same for more than a
    tick: one read while a frame goes to the screen, put by put, may hold
    one eye new and the other old."""
    last = [desk.picture(window)]

    def unchanged():
        time.sleep(0.1)
        now = desk.picture(window)
        same = now == last[0]
        last[0] = now
        return now if same else None

    return wait_for(unchanged, "the eyes to settle")


def eyes_at(desk, window, x, y, before):
    """Tells the pointer to (x, y) and waits for the eyes to change and
    settle."""
    assert_equal(desk.tell("ii", x, y), "ok", f"the call to ({x}, {y})")
    return wait_for(lambda: (lambda p: p if p != before else None)(settled_picture(desk, window)),
                    f"eyes following to ({x}, {y})")


def assert_equal(got, expected, what):
    if got != expected:
        raise CaseFailed(f"{what}: {got!r}, expected {expected!r}")


def case_route(desk):
    """The script is loaded and run at the start, from a private file; the
    eyes follow what KWin tells; the script is unloaded at SIGTERM."""
    program = desk.start()
    window = desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    assert_equal(desk.calls()[:2], ["unloadScript", "loadScript"], "the start's calls")
    script = os.path.join(desk.dir, "run", desk.name + ".js")
    assert_equal(oct(os.stat(script).st_mode & 0o777), "0o600", "the script file's mode")
    with open(script) as f:
        assert_equal(f.readline().strip(), f'var service = "{desk.name}";', "the script's name")
    first = desk.picture(window)
    left = eyes_at(desk, window, 10, 790, first)
    right = eyes_at(desk, window, 1270, 790, left)
    eyes_at(desk, window, 10, 790, right)
    wait_for(lambda: desk.picture(window) == left, "the eyes back to the left")
    program.send_signal(signal.SIGTERM)
    assert_equal(program.wait(TIMEOUT), -signal.SIGTERM, "the end by SIGTERM")
    assert_equal(desk.calls()[-1], "unloadScript", "the last call")
    assert_equal(os.path.exists(script), False, "the script file after the end")
    assert_equal(program.stderr.read(), b"", "what the program said")


def case_refusals(desk):
    """Anything but two numbers from KWin is refused or ignored: the eyes
    stay where the last good position put them."""
    program = desk.start()
    window = desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    left = eyes_at(desk, window, 10, 790, desk.picture(window))
    for what, signature, values, answer in [
        ("strings", "ss", ("1270", "790"), "org.freedesktop.DBus.Error.InvalidArgs"),
        ("three numbers", "iii", (1270, 790, 0), "org.freedesktop.DBus.Error.InvalidArgs"),
        ("one number", "i", (1270,), "org.freedesktop.DBus.Error.InvalidArgs"),
        ("right of the root", "ii", (1280, 790), "ok"),
        ("below the root", "ii", (1270, 800), "ok"),
        ("negative", "ii", (-5, 790), "ok"),
        ("a huge double", "dd", (1e300, 790.0), "ok"),
        ("not a number", "dd", ("nan", 790.0), "ok"),
    ]:
        assert_equal(desk.tell(signature, *values), answer, what)
    answer = desk.tell("ii", 1270, 790, sender="other")
    assert_equal(answer, "org.freedesktop.DBus.Error.AccessDenied", "a call from another client")
    # Three ticks and more, for a wrong position to show.
    time.sleep(0.3)
    assert_equal(desk.picture(window) == left, True, "the eyes after the refused calls")
    # Doubles, as KWin 6 may send, count as whole pixels.
    right = eyes_at(desk, window, 1270, 790, left)
    assert_equal(desk.tell("dd", 10.4, 789.6), "ok", "doubles")
    wait_for(lambda: desk.picture(window) == left, "the eyes to the doubles' place")
    assert_equal(desk.picture(window) != right, True, "the eyes moved")
    program.terminate()
    program.wait(TIMEOUT)


def case_crash(desk):
    """A start after a crash clears the script left behind before loading
    its own; a second copy touches nothing of the first's."""
    program = desk.start()
    desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    program.kill()
    program.wait()
    loaded = len(desk.calls())
    again = desk.start()
    window = desk.window(again)
    wait_for(lambda: desk.calls().count("run") == 2, "run of the second start's script")
    assert_equal(desk.calls()[loaded:loaded + 2], ["unloadScript", "loadScript"],
                 "the calls after the crash")
    second = desk.start()
    assert_equal(second.wait(TIMEOUT), 0, "the second copy's status")
    asked = len(desk.calls())
    eyes_at(desk, window, 1270, 790, desk.picture(window))
    assert_equal(len(desk.calls()), asked, "calls after the second copy")
    again.terminate()
    again.wait(TIMEOUT)
    assert_equal(desk.calls()[-1], "unloadScript", "the last call")


def case_x11_desktop(desk):
    """Outside a Wayland session the program asks nothing of the bus."""
    program = desk.start(wayland=False)
    desk.window(program)
    time.sleep(0.5)
    assert_equal(desk.calls(), [], "the calls on an X11 desktop")
    assert_equal(desk.tell("ii", 10, 790), "org.freedesktop.DBus.Error.ServiceUnknown",
                 "a call to the program")
    program.terminate()
    program.wait(TIMEOUT)


def case_bus_gone(desk):
    """The bus going away leaves the program running, silent, on X."""
    program = desk.start()
    window = desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    eyes_at(desk, window, 1270, 790, desk.picture(window))
    desk.kwin.kill()
    desk.bus.kill()
    desk.bus.wait()
    # X answers again: the pointer over the face moves the eyes.
    before = desk.picture(window)
    geometry = subprocess.run(["xwininfo", "-id", window], env=desk.env, capture_output=True,
                              text=True).stdout
    x = int(geometry.split("Absolute upper-left X:")[1].split()[0])
    y = int(geometry.split("Absolute upper-left Y:")[1].split()[0])
    subprocess.run(["xdotool", "mousemove", str(x + 20), str(y + 200)], env=desk.env, check=True)
    wait_for(lambda: desk.picture(window) != before, "eyes following X's pointer")
    assert_equal(program.poll(), None, "the program after the bus went")
    program.terminate()
    program.wait(TIMEOUT)
    assert_equal(program.stderr.read(), b"", "what the program said")


CASES = {name[5:]: case for name, case in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--exe")
    parser.add_argument("--work")
    args = parser.parse_args()
    if args.list:
        print(";".join(CASES))
        return 0
    desk = Desk(os.path.join(args.work, args.case), args.exe)
    try:
        CASES[args.case](desk)
    except CaseFailed as failure:
        print(f"pointer_bus.{args.case}: {failure}", file=sys.stderr)
        print(f"  calls to KWin: {desk.calls()}", file=sys.stderr)
        return 1
    finally:
        desk.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
