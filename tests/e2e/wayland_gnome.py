"""GNOME Shell's desk: gnome-shell headless with the program's shell
extensions as installed, the pointer moved through mutter's remote
desktop (mutter_pointer.py)."""

import glob
import os
import re
import shutil
import subprocess

import rig
from rig import CaseFailed, wait_for
from wayland_desk import (HEIGHT, LEGACY_UUID, SOCKET, SYSTEM_PYTHON, UUID, WIDTH, Commands,
                          WaylandDesk)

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
