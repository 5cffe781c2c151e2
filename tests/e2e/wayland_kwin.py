"""KWin's desk: kwin_wayland on a virtual output, the pointer moved by its
fake input (kwin_pointer.py)."""

import json
import os
import re
import shutil
import sys

import rig
from rig import CaseFailed, wait_for
from wayland_desk import (HEIGHT, SOCKET, SYSTEM_PYTHON, WIDTH, Commands, WaylandDesk,
                          kwin_script_name)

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
