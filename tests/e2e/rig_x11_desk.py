"""The Linux program's desk: natively, with or without a window manager."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from rig_desk import Desk
from rig_facts import FACE_H, FACE_W, FOLDER_NAME, KEEP_ON_SCREEN, MANAGERS
from rig_scripts import WM_READY_SCRIPT


class X11Desk(Desk):
    """The Linux program, natively, with or without a window manager."""

    host = "x11"
    exe_name = "VorlaneSkellup"

    def __init__(self, name, exe, work, window_manager=None, **size):
        super().__init__(name, exe, work, **size)
        # Everything the program could write lies under drive: its folder
        # and the home it is given.
        self.drive = os.path.join(self.dir, "root")
        home = os.path.join(self.drive, "home")
        os.makedirs(home)
        self.env.update(HOME=home)
        self.install(exe, FOLDER_NAME)
        self.manager = None
        self.runtime = None
        self.manager_starts = 0
        if window_manager:
            try:
                self.start_window_manager(window_manager)
            except BaseException:
                self.close()  # no case will: the desk never came up
                raise

    def install(self, exe, folder_name):
        """Copies the program into drive/opt/folder_name (bytes for a name
        that is not UTF-8)."""
        opt = os.path.join(os.fsencode(self.drive), b"opt")
        name = folder_name if isinstance(folder_name, bytes) else folder_name.encode()
        self.folder = os.fsdecode(os.path.join(opt, name))
        os.makedirs(self.folder, exist_ok=True)
        shutil.copy(exe, self.program_file)

    def command(self, path, args):
        return [path, *args]

    def start_window_manager(self, name, replace=False):
        """Starts a window manager of MANAGERS on the display, with a home and
        XDG folders of its own (replacing the one that owns the screen), and
        waits until it manages windows."""
        command, session = MANAGERS[name]
        if replace and "--replace" not in command:
            command = [*command, "--replace"]
        self.manager_starts += 1
        home = os.path.join(self.dir, f"{name}-{self.manager_starts}-home")
        env = dict(self.env, HOME=home, QT_QPA_PLATFORM="xcb", GSETTINGS_BACKEND="memory")
        for variable, folder in (("XDG_CONFIG_HOME", ".config"), ("XDG_DATA_HOME", ".local/share"),
                                 ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state")):
            env[variable] = os.path.join(home, folder)
            os.makedirs(env[variable], mode=0o700, exist_ok=True)
        # Sockets go there: a short path, as a socket's name is at most 107 bytes.
        self.runtime = tempfile.mkdtemp(prefix="face-wm-")
        env["XDG_RUNTIME_DIR"] = self.runtime
        command = [arg.replace("{home}", home) for arg in command]
        if name == "i3":
            with open(os.path.join(home, "i3.config"), "w") as f:
                f.write("# i3 config file (v4)\nfont pango:monospace 8\n")
        if session:
            command = ["dbus-run-session", "--", *command]
        log = open(os.path.join(self.dir, f"{name}-{self.manager_starts}.log"), "wb")
        # A group of its own: dbus-run-session's bus ends with the manager.
        self.manager = subprocess.Popen(command, env=env, stdout=log, stderr=subprocess.STDOUT,
                                        start_new_session=True)
        self.manager_session = session
        self.processes.append(self.manager)
        self.window_manager = name

        # Some managers name themselves on the root before they handle maps
        # (openbox), or own WM_S0 seconds before (kwin_x11): a window mapped
        # in between stays unmapped. Ready is when a window of one's own
        # comes up under it.
        subprocess.run([sys.executable, "-c", WM_READY_SCRIPT], env=self.env, check=True,
                       timeout=90)

    def placed(self, where, size=None):
        # GNOME's line and KWin keep a window the program places or
        # moves wholly on the screen; only the user's own moves may leave it.
        if self.window_manager not in KEEP_ON_SCREEN:
            return where
        width, height = size or (FACE_W, FACE_H)
        return (min(max(where[0], 0), self.width - width),
                min(max(where[1], 0), self.height - height))

    def stop_window_manager(self):
        """Ends the window manager and whatever it started."""
        if self.manager is not None and self.manager.poll() is None:
            if self.manager_session:
                # dbus-run-session ends its bus (which left the group) once
                # the manager it ran has ended.
                try:
                    with open(f"/proc/{self.manager.pid}/task/{self.manager.pid}/children") as f:
                        children = [int(pid) for pid in f.read().split()]
                except OSError:
                    children = []
                for pid in children:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                try:
                    self.manager.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
            try:
                os.killpg(self.manager.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.manager.wait()
        self.manager = None
        if self.runtime:
            shutil.rmtree(self.runtime, ignore_errors=True)
        self.runtime = None

    def close(self):
        self.stop_window_manager()
        super().close()

    def set_dpi(self, dots_per_inch):
        subprocess.run(["xrdb", "-merge"], input=f"Xft.dpi: {dots_per_inch}\n", env=self.env,
                       text=True, check=True, timeout=30)

    def repaint(self, window):
        # A window mapped over the face and gone again: the server exposes
        # what it covered.
        g = self.geometry(window)
        self.x("xrefresh", "-geometry", f"{g['width']}x{g['height']}+{g['x']}+{g['y']}")
