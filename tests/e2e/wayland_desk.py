"""A desk of a headless Wayland session, through XWayland: the session's bus,
runtime folder and home, the compositor's own pointer and native windows;
wayland_kwin.py and wayland_gnome.py make it KWin's or GNOME Shell's."""

import glob
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import rig
from rig import CaseFailed, Image, X11Desk, wait_for

# python3-gi is the distribution's: it is there whatever python runs the cases.
SYSTEM_PYTHON = "/usr/bin/python3"
# The program's shell extensions: GNOME 45 and later load the first, 43 and
# 44 the second.
UUID = "vorlane-skellup@vorlaneskellup.org"
LEGACY_UUID = "vorlane-skellup-legacy@vorlaneskellup.org"
WIDTH, HEIGHT = 1280, 800
SOCKET = "wayland-face"
# What a login manager gives a Wayland session; the compositor adds the rest.
SESSION_VARIABLES = ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                     "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_RUNTIME_DIR",
                     "DBUS_SYSTEM_BUS_ADDRESS")

rig.VARIANTS.update({
    "kwin": ("wayland", "kwin"),
    # Plasma's "apply scaling themselves" for X11 programs: XWayland's
    # pixels are half KWin's (kwinrc [Xwayland] Scale=2, output scale 2).
    "kwin-scaled": ("wayland", "kwin-scaled"),
    "gnome": ("wayland", "gnome"),
    # The extension installed but never enabled: the program has no route.
    "gnome-no-extension": ("wayland", "gnome-no-extension"),
})


def kwin_script_name(display):
    """The name the program loads its KWin script under: its own bus name,
    which carries the X display's number."""
    number = display.lstrip(":").split(".")[0]
    return "org.vorlaneskellup.VorlaneSkellup.Display" + number


class Commands:
    """A long-lived helper taking one command a line and answering "ok"."""

    def __init__(self, command, env, log_path, what):
        self.what = what
        self.log_path = log_path
        self.log = open(log_path, "wb")
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log)
        self.answer()

    def answer(self, timeout=60):
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        line = self.process.stdout.readline() if ready else b""
        if line.strip() != b"ok":
            with open(self.log_path, "rb") as f:
                said = f.read().decode(errors="replace").strip()[-400:]
            raise CaseFailed(f"{self.what} did not answer ({said or 'said nothing'})")

    def send(self, *words):
        self.process.stdin.write((" ".join(map(str, words)) + "\n").encode())
        self.process.stdin.flush()
        self.answer()

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.log.close()


class NativeWindow:
    """native_window.py: a maximized GTK window on the compositor itself,
    which tells each pointer position it is sent."""

    def __init__(self, desk, colour=None):
        env = dict(desk.env, GDK_BACKEND="wayland")
        env.pop("DISPLAY", None)
        self.log = open(os.path.join(desk.dir, "native-window.log"), "ab")
        colour = [] if colour is None else ["%02x%02x%02x" % colour]
        self.process = subprocess.Popen([SYSTEM_PYTHON, os.path.join(rig.HERE, "native_window.py"),
                                         *colour], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.log)
        desk.natives.append(self)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        wait_for(lambda: "mapped" in self.said() or self.process.poll() is not None, 30,
                 "the native window to map")
        if self.process.poll() is not None:
            raise CaseFailed(f"the native window ended with {self.process.returncode}; "
                             f"see {self.log.name}")

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.decode().strip())

    def said(self):
        with self.lock:
            return list(self.lines)

    def pointer_reports(self):
        return sum(line.startswith("pointer") for line in self.said())

    def presses(self):
        """The left button's presses it got, in its own pixels."""
        return [tuple(map(int, line.split()[1:])) for line in self.said()
                if line.startswith("button ")]

    def fill(self, colour):
        """Fills it with colour (r, g, b), and waits until that is drawn."""
        hex_colour = "%02x%02x%02x" % colour
        self.process.stdin.write(f"colour {hex_colour}\n".encode())
        self.process.stdin.flush()
        wait_for(lambda: f"coloured {hex_colour}" in self.said(), 10,
                 "the native window to take its new colour")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.log.close()


class WaylandDesk(X11Desk):
    """A compositor with XWayland instead of Xvfb; the program, its folder
    and its home as on X11."""

    host = "wayland"
    desktop = None  # XDG_CURRENT_DESKTOP
    scale = 1  # X root pixels per compositor pixel

    def __init__(self, name, exe, work):
        self.work = work
        self.manager = None  # X11Desk's, for a close before the display is up
        self.xvfb = None
        self.session = None
        self.runtime = None
        self.mover = None
        self.face_window = None
        self.screenshots = None
        self.natives = []
        try:
            super().__init__(name, exe, work, width=WIDTH, height=HEIGHT)
        except BaseException:
            # No with-block holds a desk that never came up: its session ends here.
            self.close()
            raise
        for key in SESSION_VARIABLES:
            self.env.pop(key, None)
        self.env.update({k: v for k, v in self.session_env.items() if v},
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP=self.desktop)
        # One user's session: the desktop's configuration is the program's.
        self.env["XDG_CONFIG_HOME"] = self.config_home

    def start_display(self, width, height):
        # Unix socket paths hold at most 108 bytes: the runtime folder is short.
        self.runtime = tempfile.mkdtemp(prefix="face-wl-")
        self.desktop_home = os.path.join(self.dir, "desktop")
        env = {k: v for k, v in os.environ.items() if k not in SESSION_VARIABLES}
        env.update(XDG_RUNTIME_DIR=self.runtime, HOME=self.desktop_home,
                   XDG_CONFIG_HOME=os.path.join(self.desktop_home, ".config"),
                   XDG_DATA_HOME=os.path.join(self.desktop_home, ".local", "share"),
                   XDG_CACHE_HOME=os.path.join(self.desktop_home, ".cache"))
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[key], exist_ok=True)
        self.config_home = env["XDG_CONFIG_HOME"]
        self.session_env = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": SOCKET}
        self.start_compositor(env)
        return None, self.session_env["DISPLAY"]

    def run_session(self, env, command, script):
        """Runs command inside a session bus of its own, in a process group
        of its own (the compositor's children with it); script is the
        session it runs, which writes its environment where the rig reads it."""
        path = os.path.join(self.dir, "session.sh")
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o755)
        log = open(os.path.join(self.dir, "compositor.log"), "wb")
        self.session = subprocess.Popen(["dbus-run-session", "--", *command(path)], env=env,
                                        stdout=log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        told = os.path.join(self.runtime, "session.env")
        try:
            wait_for(lambda: os.path.exists(told) or self.session.poll() is not None, 60,
                     "the session to start")
        except CaseFailed:
            raise CaseFailed(f"the session did not start: see {log.name}") from None
        if not os.path.exists(told):
            raise CaseFailed(f"the compositor ended with {self.session.returncode}: "
                             f"see {log.name}")
        with open(told) as f:
            for line in f:
                key, _, value = line.rstrip("\n").partition("=")
                if key:
                    self.session_env[key] = value

    # The pointer --------------------------------------------------------------

    def move(self, x, y):
        """The pointer to (x, y) in X root pixels."""
        self.mover.send("move", x / self.scale, y / self.scale)

    def xdotool(self, *args):
        """The pointer's commands go to the compositor: xdotool's reach only
        XWayland's own pointer, which the compositor never follows."""
        command, rest = args[0], [str(a) for a in args[1:]]
        if command == "mousemove":
            self.move(int(rest[0]), int(rest[1]))
        elif command in ("mousedown", "mouseup"):
            self.mover.send("button", 1 if command == "mousedown" else 0)
        elif command == "click":
            repeat = int(rest[rest.index("--repeat") + 1]) if "--repeat" in rest else 1
            delay = int(rest[rest.index("--delay") + 1]) if "--delay" in rest else 12
            for i in range(repeat):
                if i:
                    time.sleep(delay / 1000)  # the pace of a double-click, as xdotool's
                self.mover.send("button", 1)
                self.mover.send("button", 0)
        else:
            super().xdotool(*args)

    def x_pointer(self):
        out = self.x("xdotool", "getmouselocation", "--shell").stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def leave_overview(self):
        """Whatever keeps the pointer from reaching X windows at the start."""

    def leave_overview_for_good(self):
        """Whatever hides the windows at the start, gone for the rest."""

    def point_at_x_window(self, x, y, timeout=30):
        """Moves the pointer onto an X window at (x, y), and waits until
        XWayland reports it there. (Where XWayland is scaled, it sees only
        the pixels that are a whole compositor pixel: even ones at 2.)"""
        deadline = time.monotonic() + timeout
        while True:
            self.leave_overview()
            self.move(x + self.scale, y)  # the next place XWayland can see
            self.move(x, y)
            tried = time.monotonic()
            while time.monotonic() - tried < 1:
                if self.x_pointer() == (x, y):
                    return
                time.sleep(0.05)
            if time.monotonic() > deadline:
                raise CaseFailed(f"XWayland never saw the pointer at ({x}, {y}): it reports "
                                 f"{self.x_pointer()}")

    def open_native_window(self, colour=None):
        return NativeWindow(self, colour)

    # Pictures -----------------------------------------------------------------

    def wait_window(self, timeout=30):
        self.face_window = super().wait_window(timeout)
        return self.face_window

    def screenshot(self, name, box=None):
        """The face window's own pixels, or a box (screen coordinates) of
        them, addressed in screen coordinates."""
        window = self.face_window
        g = self.geometry(window)
        box = box or (g["x"], g["y"], g["width"], g["height"])
        left, top = max(box[0], g["x"]), max(box[1], g["y"])
        right = min(box[0] + box[2], g["x"] + g["width"])
        bottom = min(box[1] + box[3], g["y"] + g["height"])
        crop = f"{right - left}x{bottom - top}+{left - g['x']}+{top - g['y']}"
        out = subprocess.run(["import", "-window", str(window), "-crop", crop, "+repage",
                              "-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                             timeout=60)
        if out.returncode != 0:
            raise CaseFailed(f"no screenshot: {out.stderr.decode(errors='replace')[-300:]}")
        return Image.from_ppm(out.stdout, os.path.join(self.dir, name + ".png"), (left, top))

    def seen(self, name, box):
        """A box (left, top, width, height) of the screen as the compositor
        shows it (compositor_shot.py), addressed in screen coordinates."""
        path = os.path.join(self.dir, name + ".ppm")
        out = subprocess.run([*self.shot_command(), os.path.join(rig.HERE, "compositor_shot.py"),
                              self.compositor, *map(str, box), path], env=self.env,
                             capture_output=True, timeout=60)
        if out.returncode != 0:
            raise CaseFailed(f"the compositor gave no screenshot: "
                             f"{out.stderr.decode(errors='replace')[-300:]}")


        with open(path, "rb") as f:
            return Image.from_ppm(f.read(), os.path.join(self.dir, name + ".png"), box[:2])

    def shot_command(self):
        return [SYSTEM_PYTHON]

    def version(self):
        """The compositor's version, as numbers: (6, 3, 6)."""
        command = self.version_command()
        out = subprocess.run(command, capture_output=True, text=True, timeout=60)
        found = re.search(r"([0-9]+(?:\.[0-9]+)*)\s*$", out.stdout.strip())
        if not found:
            raise CaseFailed(f"{command} said {out.stdout!r}")
        return tuple(int(n) for n in found.group(1).split("."))

    def gives_screenshots(self):
        """Whether the compositor answers for screenshots at all (KWin 6
        without /dev/dri cancels every one, or offers none)."""
        if self.screenshots is None:
            try:
                self.seen("probe", (0, 0, 1, 1))
                self.screenshots = True
            except CaseFailed as failure:
                self.screenshots = False
                self.no_screenshots = str(failure)
        return self.screenshots

    def said(self, start=-1):
        """What a start of the program wrote to its standard output and error."""
        with open(self.starts[start][1], "rb") as f:
            return f.read()

    def bus(self, destination, path, method, *args):
        """A method call on the session's bus, as gdbus prints its answer."""
        return self.x("gdbus", "call", "--session", "--dest", destination, "--object-path",
                      path, "--method", method, *args).stdout.strip()

    def close(self):
        for native in self.natives:
            native.close()
        super().close()
        if self.mover:
            self.mover.close()
        if self.session:
            # The whole group, whose last members may outlive its leader.
            # (gnome-shell often crashes on SIGTERM: only the end counts.)
            def gone():
                self.session.poll()
                return not live_members(self.session.pid)
            for how in (signal.SIGTERM, signal.SIGKILL):
                if gone():
                    break
                try:
                    os.killpg(self.session.pid, how)
                except ProcessLookupError:
                    break
                try:
                    wait_for(gone, 10, "the session to end")
                except CaseFailed:
                    pass
            self.session.wait()
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)


def live_members(group):
    """The processes of a process group that still run (zombies, which wait
    for a parent to reap them, do not)."""
    members = []
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[2]) == group and fields[0] != "Z":
            members.append(stat)
    return members
