"""The Linux program in a headless Wayland session, through XWayland, as a
user of KDE Plasma or GNOME runs it.

KWinDesk runs kwin_wayland on a virtual output and moves the pointer with
KWin's fake input (kwin_pointer.py); GnomeDesk runs gnome-shell headless
with the program's shell extensions as installed (FACE_INSTALLED: the root
of an install under /usr, / for the package's), enabled or not, and moves
the pointer through mutter's remote desktop (mutter_pointer.py). Each desk has
its own session bus, runtime folder and home, so cases run side by side.

XWayland sees the pointer only over X11 windows, and a rootless XWayland
gives no picture of its root: so the pointer is moved by the compositor's
own means, never xdotool's, and screenshots come from the face window.
"""

import glob
import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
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


# KWin's session: hands its environment (XWayland's display among it) to
# the rig, then lasts until the desk ends it.
KWIN_SESSION = r"""#!/bin/sh
env | grep -E '^(DISPLAY|XAUTHORITY|DBUS_SESSION_BUS_ADDRESS)=' > "$XDG_RUNTIME_DIR/session.tmp"
mv "$XDG_RUNTIME_DIR/session.tmp" "$XDG_RUNTIME_DIR/session.env"
exec sleep infinity
"""


# Tells the windows KWin stacks, bottom first, one line each, on KWin's
# output (print), which the rig reads from the compositor's log.
WINDOWS_SCRIPT = r"""
var windows = workspace.stackingOrder;
if (!windows) {  // KWin 5: each window knows its place
    var all = workspace.clientList();
    windows = [];
    for (var j = 0; j < all.length; ++j) windows.push(all[j]);
    windows.sort(function (a, b) { return a.stackingOrder - b.stackingOrder; });
}
for (var i = 0; i < windows.length; ++i) {
    var w = windows[i];
    var g = w.frameGeometry || w.geometry;
    print(["MARK", w.caption, w.resourceClass, w.keepAbove,
           w.alpha !== undefined ? w.alpha : w.hasAlpha, w.shape !== undefined ? w.shape : w.shaped,
           g.x, g.y, g.width, g.height].join("|"));
}
print("MARK|end");
"""


class KWinDesk(WaylandDesk):
    desktop = "KDE"

    def version_command(self):
        return [self.plain_kwin(), "--version"]

    def __init__(self, name, exe, work, scale=1):
        self.scale = scale
        super().__init__(name, exe, work)

    compositor = "kwin"

    def start_compositor(self, env):
        # Fake input for any client; screenshots for any client of KWin 6.
        env.update(KWIN_WAYLAND_NO_PERMISSION_CHECKS="1", KWIN_SCREENSHOT_NO_PERMISSION_CHECKS="1",
                   # The rig's scripts tell it what KWin holds through print().
                   QT_LOGGING_RULES="kwin_scripting.debug=true;js.debug=true;qml.debug=true")
        kwin = self.plain_kwin()
        self.allow_screenshots(env)
        scaled = []
        if self.scale != 1:
            with open(os.path.join(env["XDG_CONFIG_HOME"], "kwinrc"), "w") as f:
                f.write(f"[Xwayland]\nScale={self.scale}\n")
            # KWin 6.7 takes the output's scale from its output configuration
            # alone (1 where it has none), and XWayland's from the output's.
            with open(os.path.join(env["XDG_CONFIG_HOME"], "kwinoutputconfig.json"), "w") as f:
                json.dump(kwin_output_config(self.scale), f)
            scaled = ["--scale", str(self.scale)]
        self.run_session(env, lambda script: [
            kwin, "--virtual", "--xwayland", "--width", str(WIDTH), "--height", str(HEIGHT),
            *scaled, "--socket", SOCKET, "--no-lockscreen", "--no-global-shortcuts",
            "--no-kactivities", "--exit-with-session", script], KWIN_SESSION)
        if self.scale != 1:
            # A KWin that scales XWayland otherwise puts its Scale back to 1.
            with open(os.path.join(env["XDG_CONFIG_HOME"], "kwinrc")) as f:
                xwayland = f.read().rpartition("[Xwayland]")[2].split("\n[")[0]
            if f"Scale={self.scale}" not in xwayland.split():
                raise CaseFailed(f"KWin does not scale XWayland by {self.scale}: its kwinrc's "
                                 f"[Xwayland] holds {xwayland.split()}")
        env = dict(env, **self.session_env)
        self.mover = Commands([sys.executable, os.path.join(rig.HERE, "kwin_pointer.py")],
                              env, os.path.join(self.dir, "kwin-pointer.log"), "KWin's fake input")

    def allow_screenshots(self, env):
        """KWin 5 answers ScreenShot2 only to an executable a desktop file
        names, with the interface listed as restricted: a copy of the
        interpreter, named so, takes the screenshots."""
        self.shot_python = os.path.join(self.work, "face-screenshots-python")
        if not os.path.exists(self.shot_python):
            partial = f"{self.shot_python}.{os.getpid()}"
            shutil.copyfile(os.path.realpath(SYSTEM_PYTHON), partial)
            os.chmod(partial, 0o755)
            os.replace(partial, self.shot_python)
        applications = os.path.join(env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "face-screenshots.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Face screenshots\n"
                    f"Exec={self.shot_python}\nNoDisplay=true\n"
                    "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n")

    def shot_command(self):
        return [self.shot_python]

    def plain_kwin(self):
        """A copy of kwin_wayland without the file capability it is installed
        with, which containers refuse to exec ("Operation not permitted")."""
        installed = shutil.which("kwin_wayland")
        if not installed:
            raise CaseFailed("kwin_wayland is not installed (tools/setup installs kwin-wayland)")
        plain = os.path.join(self.work, "kwin_wayland")
        if not os.path.exists(plain) or os.path.getmtime(plain) < os.path.getmtime(installed):
            partial = f"{plain}.{os.getpid()}"
            shutil.copyfile(installed, partial)  # the bytes only: no capability
            os.chmod(partial, 0o755)
            os.replace(partial, plain)
        return plain

    def kwin_windows(self):
        """What KWin itself holds of the windows, bottom first, through a
        script of the rig's own: dicts of caption, resourceClass,
        keepAbove, alpha, shape and geometry (x, y, width, height)."""
        self.queries = getattr(self, "queries", 0) + 1
        mark = f"face-windows-{os.getpid()}-{self.queries}"
        path = os.path.join(self.dir, mark + ".js")
        with open(path, "w") as f:
            f.write(WINDOWS_SCRIPT.replace("MARK", mark))
        answer = self.bus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.loadScript",
                          path, mark)
        number = re.fullmatch(r"\((-?[0-9]+),\)", answer)
        if not number or int(number.group(1)) < 0:
            raise CaseFailed(f"KWin's loadScript answered {answer!r}")
        for script in (f"/{number.group(1)}", f"/Scripting/Script{number.group(1)}"):
            out = self.x("gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path",
                         script, "--method", "org.kde.kwin.Script.run", check=False)
            if out.returncode == 0:
                break
        log = os.path.join(self.dir, "compositor.log")

        def told():
            with open(log, "rb") as f:
                lines = [line.decode(errors="replace").split(mark + "|", 1)[1]
                         for line in f if (mark + "|").encode() in line]
            return lines if lines and lines[-1].startswith("end") else None
        lines = wait_for(told, 10, "KWin's script to tell the windows")
        self.bus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript", mark)
        windows = []
        for line in lines[:-1]:
            caption, resource, above, alpha, shape, x, y, width, height = line.rstrip().split("|")
            windows.append({"caption": caption, "resourceClass": resource,
                            "keepAbove": above == "true",
                            # None where this KWin's scripts are not told
                            "alpha": {"true": True, "false": False}.get(alpha),
                            "shape": {"true": True, "false": False}.get(shape),
                            "geometry": tuple(round(float(v)) for v in (x, y, width, height))})
        return windows

    def script_loaded(self):
        answer = self.bus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded",
                          kwin_script_name(self.display))
        if answer not in ("(true,)", "(false,)"):
            raise CaseFailed(f"KWin's isScriptLoaded answered {answer!r}")
        return answer == "(true,)"


def kwin_output_config(scale):
    """KWin's output configuration: its virtual output, WIDTH x HEIGHT of
    its own pixels at scale."""
    return [
        {"name": "outputs", "data": [{
            "connectorName": "Virtual-0", "scale": scale,
            "mode": {"width": WIDTH * scale, "height": HEIGHT * scale, "refreshRate": 60000}}]},
        {"name": "setups", "data": [{"lidClosed": False, "outputs": [{
            "enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0},
            "priority": 0}]}]},
    ]


# The shell's session: the extensions to enable go into GSettings before
# the shell reads them; the bus address to the rig; then the shell.
GNOME_SESSION = r"""#!/bin/sh
set -e
gsettings set org.gnome.shell enabled-extensions "$FACE_ENABLED_EXTENSIONS"
echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" > "$XDG_RUNTIME_DIR/session.tmp"
mv "$XDG_RUNTIME_DIR/session.tmp" "$XDG_RUNTIME_DIR/session.env"
exec gnome-shell --headless --wayland --virtual-monitor {width}x{height} --wayland-display {socket}
"""


class GnomeDesk(WaylandDesk):
    desktop = "GNOME"
    compositor = "gnome"

    def version_command(self):
        return ["gnome-shell", "--version"]

    def __init__(self, name, exe, work, enable_extension):
        self.enable_extension = enable_extension
        root = os.environ.get("FACE_INSTALLED")
        self.share = os.path.normpath(os.path.join(root, "usr", "share")) if root else None
        self.shell_version = shell_version()
        # The extension this shell loads, and the other one, which it must not.
        self.uuid, self.other_uuid = ((UUID, LEGACY_UUID) if self.shell_version >= 45
                                      else (LEGACY_UUID, UUID))
        self.extension_installed = self.share is not None and os.path.isfile(
            os.path.join(self.share, "gnome-shell", "extensions", self.uuid, "metadata.json"))
        super().__init__(name, exe, work)

    def start_compositor(self, env):
        if not shutil.which("gnome-shell"):
            raise CaseFailed("gnome-shell is not installed (tools/setup installs it)")
        # Where /run/systemd/seats exists the shell wants a system bus, and
        # dies without one: a private one serves.
        system_bus = os.path.join(self.runtime, "system_bus_socket")
        log = open(os.path.join(self.dir, "system-bus.log"), "wb")
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--address", "unix:path=" + system_bus],
            env=env, stdout=log, stderr=subprocess.STDOUT))
        wait_for(lambda: os.path.exists(system_bus), 30, "the private system bus")
        env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + system_bus
        # The shell finds the extensions installed as a package's are, among
        # the system's data folders, when it starts. Enabled, both are, as
        # the README's command leaves them: the shell loads the one for its
        # version.
        if self.share and self.share != "/usr/share":
            env["XDG_DATA_DIRS"] = f"{self.share}:/usr/local/share:/usr/share"
        # The test-only extension that lets the rig take screenshots.
        install_unsafe_extension(os.path.join(env["XDG_DATA_HOME"], "gnome-shell", "extensions"),
                                 self.shell_version)
        enabled = [UUID, LEGACY_UUID] if self.enable_extension else []
        env["FACE_ENABLED_EXTENSIONS"] = str(enabled + [UNSAFE_UUID])
        self.run_session(env, lambda script: [script], GNOME_SESSION.format(
            width=WIDTH, height=HEIGHT, socket=SOCKET))
        self.session_env.update(self.xwayland())
        env = dict(env, **self.session_env)
        # Under GNOME 51 an Escape during the start-up animation leaves the
        # shell starting up, a cover over every window: the shell says when
        # it has started.
        log = os.path.join(self.dir, "compositor.log")

        def started():
            with open(log, "rb") as f:
                return b"GNOME Shell started at" in f.read()
        wait_for(started, 60, "the shell to finish starting")
        self.mover = Commands([SYSTEM_PYTHON, os.path.join(rig.HERE, "mutter_pointer.py"),
                               str(WIDTH), str(HEIGHT)], env,
                              os.path.join(self.dir, "mutter-pointer.log"),
                              "mutter's remote desktop")
        self.leave_overview()

    def xwayland(self):
        """The display and cookie of the shell's XWayland, from its command
        line: the cookie's file is new each run, and the display is the
        first free one."""
        def find():
            if self.session.poll() is not None:
                raise CaseFailed(f"the shell ended with {self.session.returncode}: see "
                                 f"{os.path.join(self.dir, 'compositor.log')}")
            for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
                try:
                    with open(cmdline, "rb") as f:
                        argv = f.read().decode(errors="replace").split("\0")
                except OSError:
                    continue
                if os.path.basename(argv[0]) == "Xwayland" and "-auth" in argv:
                    auth = argv[argv.index("-auth") + 1]
                    if auth.startswith(self.runtime + os.sep) and argv[1].startswith(":"):
                        return {"DISPLAY": argv[1], "XAUTHORITY": auth}
            return None
        return wait_for(find, 60, "the shell's XWayland", interval=0.1)

    def leave_overview(self):
        # The headless shell starts in the overview, which keeps the pointer
        # from X windows until Escape.
        self.mover.send("key", 0xFF1B)

    def leave_overview_for_good(self):
        """Escape until the shell says its overview is not shown (its Eval
        answers in the unsafe mode the test-only extension sets)."""
        said = {}

        def left():
            said["last"] = answer = self.bus(
                "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Eval",
                "Main.layoutManager._startingUp ? 'starting' : Main.overview.visible")
            if answer == "(true, 'false')":
                return True
            # (An Escape while it starts up leaves GNOME 51 starting up for good.)
            if answer == "(true, 'true')":
                self.leave_overview()
            return False
        try:
            wait_for(left, 30, "the shell to leave its overview", interval=0.5)
        except CaseFailed:
            raise CaseFailed(f"the shell never left its overview: its Eval answered "
                             f"{said['last']}") from None

    def extension_state(self, uuid=None):
        """The shell's word for an extension's state, by default the one it
        loads (gnome-extensions would ask the preferences application, which
        the shell does not need)."""
        answer = self.bus("org.gnome.Shell", "/org/gnome/Shell",
                          "org.gnome.Shell.Extensions.GetExtensionInfo", uuid or self.uuid)
        found = re.search(r"'state': <([0-9.]+)>", answer)
        if not found:
            return f"unknown to the shell ({answer})"
        number = int(float(found.group(1)))
        return EXTENSION_STATES.get(number, str(number))


# The shell's ExtensionState.
EXTENSION_STATES = {1: "ENABLED", 2: "DISABLED", 3: "ERROR", 4: "OUT_OF_DATE", 5: "DOWNLOADING",
                    6: "INITIALIZED", 99: "UNINSTALLED"}


# A test-only extension: the shell in unsafe mode answers its Screenshot
# interface to any caller. Never for a user's session.
UNSAFE_UUID = "face-tests-unsafe-mode@e2e.tests"
UNSAFE_STYLES = {
    "legacy": "function init() {\n  return {\n"
              "    enable() { global.context.unsafe_mode = true; },\n"
              "    disable() { global.context.unsafe_mode = false; },\n  };\n}\n",
    "module": "import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';\n"
              "export default class UnsafeMode extends Extension {\n"
              "  enable() { global.context.unsafe_mode = true; }\n"
              "  disable() { global.context.unsafe_mode = false; }\n}\n",
}


def install_unsafe_extension(extensions, major):
    folder = os.path.join(extensions, UNSAFE_UUID)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "extension.js"), "w") as f:
        f.write(UNSAFE_STYLES["legacy" if major < 45 else "module"])
    with open(os.path.join(folder, "metadata.json"), "w") as f:
        f.write('{"uuid": "%s", "name": "Unsafe mode for tests", "description": "Tests only",'
                ' "shell-version": ["%d"]}\n' % (UNSAFE_UUID, major))


def shell_version():
    """The major version of the gnome-shell installed here, 0 where none is."""
    try:
        out = subprocess.run(["gnome-shell", "--version"], capture_output=True, text=True,
                             timeout=60)
    except OSError:
        return 0
    words = out.stdout.split()
    return int(words[-1].split(".")[0]) if words and words[-1][:1].isdigit() else 0


def _make(variant, name, exe, work, **extra):
    compositor = rig.VARIANTS[variant][1]
    if compositor.startswith("kwin"):
        return KWinDesk(name, exe, work, scale=2 if compositor == "kwin-scaled" else 1, **extra)
    return GnomeDesk(name, exe, work, enable_extension=compositor == "gnome", **extra)


rig.DESKS["wayland"] = _make
