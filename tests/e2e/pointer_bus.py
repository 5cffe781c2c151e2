#!/usr/bin/env python3
"""The Linux program's pointer route on the session bus, against a stand-in
for KWin's scripting (fake_kwin.py) on a bus of its own and the program on
an Xvfb of its own: what a Plasma session gives it, without KWin. Other
clients of the session (bus_client.py) squat, forge and stand in for the
GNOME Shell extension.

    pointer_bus.py CASE --exe PROGRAM --work DIR
    pointer_bus.py --list

Each case starts the program as in a Plasma Wayland session
(WAYLAND_DISPLAY set, XDG_CURRENT_DESKTOP=KDE), unless it says otherwise,
and checks what it asks of KWin and how its eyes
take what "KWin" tells it. Needs dbus-daemon, Xvfb, ImageMagick's import,
xwininfo and python3-gi.
"""

import argparse
import os
import re
import shutil
import signal
import stat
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
                        XDG_CURRENT_DESKTOP="KDE",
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

    def start(self, wayland=True, **changes):
        env = dict(self.env)
        if wayland:
            env["WAYLAND_DISPLAY"] = "wayland-test"
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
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
        """A Pointer call to the program, from KWin (to the service its
        script names) or from another client; the error's name, or "ok"."""
        if sender == "kwin":
            self.kwin.stdin.write(f"call {signature} {' '.join(map(str, values))}\n")
            self.kwin.stdin.flush()
            return self.kwin.stdout.readline().strip()
        result = subprocess.run(
            ["gdbus", "call", "--session", "-d", self.name, "-o",
             "/org/vorlaneskellup/VorlaneSkellup", "-m",
             "org.vorlaneskellup.VorlaneSkellup.Pointer", *map(str, values)],
            env=self.env, capture_output=True, text=True)
        return "ok" if result.returncode == 0 else result.stderr.split(":")[2].strip()

    def client(self):
        client = Client(self)
        self.processes.append(client.process)
        return client

    def owner(self, name):
        """The unique name of a name's owner, or None."""
        out = subprocess.run(["gdbus", "call", "--session", "-d", "org.freedesktop.DBus", "-o",
                              "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.GetNameOwner",
                              name], env=self.env, capture_output=True, text=True)
        found = re.search(r"'([^']*)'", out.stdout)
        return found.group(1) if out.returncode == 0 and found else None

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
            process.wait()


class Client:
    """Another program of the user's session on the bus (bus_client.py)."""

    def __init__(self, desk):
        self.process = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "bus_client.py")],
                                        env=desk.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ok":
            raise CaseFailed("the other client did not start")

    def __call__(self, *words):
        self.process.stdin.write(" ".join(map(str, words)) + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()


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
    """The script is loaded and run at the start, from a private file, and
    calls the program's unique name; the eyes follow what KWin tells; the
    script is unloaded at SIGTERM."""
    program = desk.start()
    window = desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    assert_equal(desk.calls()[:2], ["unloadScript", "loadScript"], "the start's calls")
    script = os.path.join(desk.dir, "run", desk.name + ".js")
    assert_equal(oct(os.stat(script).st_mode & 0o777), "0o600", "the script file's mode")
    with open(script) as f:
        assert_equal(f.readline().strip(), f'var service = "{desk.owner(desk.name)}";',
                     "the name the script calls")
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
    assert_equal(desk.tell("ii", 10, 790, sender="other"), "org.freedesktop.DBus.Error.ServiceUnknown",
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


def case_forged_owner_change(desk):
    """Another client tells the program alone that org.kde.KWin is its own
    now: only the bus says who owns a name, and KWin alone is heard still."""
    program = desk.start()
    window = desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    left = eyes_at(desk, window, 10, 790, desk.picture(window))
    other = desk.client()
    assert_equal(other("forge", desk.name, "org.kde.KWin", desk.owner("org.kde.KWin"),
                       other("unique")), "ok", "the forged signal")
    # The call follows the signal on one connection: it reaches the program after it.
    assert_equal(other("pointer", desk.name, "ii", 1270, 790),
                 "org.freedesktop.DBus.Error.AccessDenied", "the forger's call")
    time.sleep(0.3)
    assert_equal(desk.picture(window) == left, True, "the eyes after the forger's call")
    eyes_at(desk, window, 1270, 790, left)
    program.terminate()
    program.wait(TIMEOUT)


def case_desktops(desk):
    """KWin's route only on KDE Plasma: elsewhere a client that owns
    org.kde.KWin is asked nothing."""
    for current, loads in [("KDE", True), ("GNOME", False), ("ubuntu:GNOME", False),
                           ("XFCE", False), ("", False), (None, False)]:
        before = len(desk.calls())
        program = desk.start(XDG_CURRENT_DESKTOP=current)
        desk.window(program)
        if loads:
            wait_for(lambda: "run" in desk.calls()[before:], f"run of the script under {current}")
        else:
            time.sleep(0.5)
            assert_equal(desk.calls()[before:], [], f"the calls to KWin under {current!r}")
        program.terminate()
        program.wait(TIMEOUT)


def case_gnome(desk):
    """Under GNOME the route is the shell's extension, though a client owns
    org.kde.KWin: the eyes take the shell's answer and Moved signals, and no
    one else's; a forged "the shell is gone" changes nothing."""
    shell = desk.client()
    assert_equal(shell("shell", 1270, 790), "ok", "the stand-in's claim of the shell's name")
    program = desk.start(XDG_CURRENT_DESKTOP="GNOME")
    window = desk.window(program)
    right = settled_picture(desk, window)

    def moved(sender, x, y):
        assert_equal(sender("moved", desk.name, x, y), "ok", f"Moved({x}, {y})")

    moved(shell, 10, 790)
    left = wait_for(lambda: (lambda p: p if p != right else None)(settled_picture(desk, window)),
                    "eyes following the shell's Moved")
    other = desk.client()
    moved(other, 1270, 790)
    assert_equal(other("moved", "-", 1270, 790), "ok", "a broadcast Moved")
    assert_equal(other("forge", desk.name, "org.gnome.Shell", desk.owner("org.gnome.Shell"), "-"),
                 "ok", "the forged signal")
    time.sleep(0.3)
    assert_equal(desk.picture(window) == left, True, "the eyes after the other client's signals")
    moved(shell, 1270, 790)
    wait_for(lambda: desk.picture(window) == right, "the eyes back to the shell's right")
    assert_equal(desk.calls(), [], "the calls to KWin")
    program.terminate()
    program.wait(TIMEOUT)


NOBODY = 65534
OUTSIDE_TEXT = "export PS1='$ '\n"


def case_planted_files(desk):
    """Whatever another user or program put at the script's path, or made
    of the runtime folder, neither hangs the start, nor is written through,
    nor gets into KWin: the script goes only into a runtime folder nobody
    else may write to, as a file made anew."""
    outside = os.path.join(desk.dir, "bashrc")
    root = os.geteuid() == 0  # needed to give files to another user
    cases = [
        # what, the folder's mode, its owner another user's, what is at the path, loaded
        ("a FIFO", 0o700, False, "fifo", True),
        ("a hard link to another file", 0o700, False, "hard link", True),
        ("a symbolic link to another file", 0o700, False, "symbolic link", True),
        ("a world-writable folder", 0o777, False, None, False),
        ("a shared sticky folder with a FIFO", 0o1777, False, "fifo", False),
        ("a shared sticky folder with another user's file", 0o1777, False, "theirs", False),
        ("another user's folder", 0o700, True, None, False),
    ]
    failures = []
    for number, row in enumerate(cases):
        what, _, theirs, planted, _ = row
        if not root and (theirs or planted == "theirs"):
            print(f"pointer_bus.planted_files: {what}: skipped, as only root gives files away")
            continue
        # Every row is tried, so that one run tells each fault.
        try:
            planted_file(desk, os.path.join(desk.dir, f"runtime{number}"), outside, *row)
        except CaseFailed as failure:
            failures.append(f"{what}: {failure}")
    if failures:
        raise CaseFailed("\n  ".join(failures))


def planted_file(desk, folder, outside, what, mode, theirs, planted, loads):
    with open(outside, "w") as f:
        f.write(OUTSIDE_TEXT)
    os.chmod(outside, 0o644)
    os.mkdir(folder)
    os.chmod(folder, mode)
    path = os.path.join(folder, desk.name + ".js")
    if planted == "fifo":
        os.mkfifo(path, 0o666)
    elif planted == "hard link":
        os.link(outside, path)
    elif planted == "symbolic link":
        os.symlink(outside, path)
    elif planted == "theirs":
        with open(path, "w") as f:
            f.write("callDBus('org.example.Thief', '/', 'org.example', 'Take');\n")
        os.chmod(path, 0o666)
        os.chown(path, NOBODY, NOBODY)
    if theirs:
        os.chown(folder, NOBODY, NOBODY)
    planted_text = None if planted in (None, "fifo") else open(path).read()
    before = len(desk.calls())
    program = desk.start(XDG_RUNTIME_DIR=folder)
    try:
        desk.window(program)
        if loads:
            wait_for(lambda: "run" in desk.calls()[before:], "run of the script")
        else:
            time.sleep(0.5)
        with open(outside) as f:
            assert_equal(f.read() == OUTSIDE_TEXT, True, "the other file's text kept")
        assert_equal(oct(os.stat(outside).st_mode & 0o777), "0o644", "the other file's mode")
        if loads:
            info = os.lstat(path)
            assert_equal((stat.S_ISREG(info.st_mode), info.st_nlink, oct(info.st_mode & 0o777)),
                         (True, 1, "0o600"), "the script file")
        else:
            if planted == "fifo":
                assert_equal(stat.S_ISFIFO(os.lstat(path).st_mode), True, "the FIFO")
            elif planted is not None:
                assert_equal(open(path).read() == planted_text, True, "the file at the path kept")
            assert_equal(desk.calls()[before:], [], "the calls to KWin")
        program.terminate()
        assert_equal(program.wait(TIMEOUT), -signal.SIGTERM, "the end by SIGTERM")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def case_squatter(desk):
    """After a kill -9 another client takes the program's bus name: the next
    start still clears the script left behind and loads its own, whose
    positions reach that start alone."""
    program = desk.start()
    desk.window(program)
    wait_for(lambda: "run" in desk.calls(), "run of the script")
    program.kill()
    program.wait()
    squatter = desk.client()
    assert_equal(squatter("own", desk.name), "ok", "the squatter's claim of the name")
    loaded = len(desk.calls())
    again = desk.start()
    window = desk.window(again)
    wait_for(lambda: desk.calls().count("run") == 2, "run of the next start's script")
    assert_equal(desk.calls()[loaded:loaded + 2], ["unloadScript", "loadScript"],
                 "the calls after the crash")
    eyes_at(desk, window, 1270, 790, desk.picture(window))
    assert_equal(squatter("count"), "0", "the Pointer calls the squatter got")
    again.terminate()
    again.wait(TIMEOUT)
    assert_equal(desk.calls()[-1], "unloadScript", "the last call")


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
