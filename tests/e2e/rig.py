"""Runs the real program on a virtual X display, as a user would.

The same cases run each program on its desk: the Windows program under Wine
(WineDesk) and the Linux program natively (X11Desk), the latter with no
window manager or under openbox. Each case gets its own X server, its own
program folder (and, under Wine, its own copy of a Wine prefix), so cases
can run side by side and in any order. Waiting is bounded polling on a
condition, never a bare sleep.

The benchmarks run their programs on these desks too, through
bench/e2e_desks.py alone: what it names is what they rely on here.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Wine's error messages go to each start's wine-N.log (FACE_WINEDEBUG asks
# for more or for none): a start that shows no window is explained there.
WINE_ENV = {"WINEDEBUG": os.environ.get("FACE_WINEDEBUG", "-all,err+all"),
            "WINEDLLOVERRIDES": "mscoree,mshtml="}
FOLDER_NAME = "Vorlane Skellup"
TITLE = "Form1"


class CaseFailed(AssertionError):
    pass


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition() until it gives something truthy; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CaseFailed(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def start_xvfb(width, height, depth=24):
    """A virtual X server on a free display; returns (process, ":N").

    -noreset: a server without it resets whenever its last client leaves,
    dropping every connection still in its handshake (a program starting
    just then gets no display) and the root's properties (xrdb's resources
    among them). A desktop's server never resets during a session."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x{depth}",
         "-nolisten", "tcp", "-noreset", "-wr"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise CaseFailed("Xvfb did not start")
    return xvfb, ":" + number


def make_base_prefix(path):
    """A fresh Wine prefix, made once per test run and copied for each case."""
    if os.path.exists(os.path.join(path, "system.reg")):
        return
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    env = dict(os.environ, WINEPREFIX=path, **WINE_ENV)
    env.pop("DISPLAY", None)
    subprocess.run(["wineboot", "-i"], env=env, check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=120)
    if not os.path.exists(os.path.join(path, "system.reg")):
        raise CaseFailed(f"wineboot made no prefix in {path}")


# Wine's own DLLs make up nearly all of a prefix and are never written after
# wineboot: cases share them through hard links, and copy everything else.
_SHARED_PREFIX_DIRS = (os.path.join("drive_c", "windows", "system32"),
                       os.path.join("drive_c", "windows", "syswow64"))


def _copy_prefix_file(source, target):
    if any(os.sep + shared + os.sep in source for shared in _SHARED_PREFIX_DIRS):
        try:
            os.link(source, target)
            return target
        except OSError:
            pass
    return shutil.copy2(source, target)


class Desk:
    """An X server and the program installed in a folder of its own; the
    subclasses say where programs live and how they start."""

    host = None            # "wine" or "x11"
    exe_name = None        # the program's file name
    window_manager = None  # None, or the window manager running on the display

    def __init__(self, name, exe, work, width=1920, height=1080, depth=24):
        self.name = name
        self.dir = os.path.join(work, name)
        # The last run's folder is kept beside this one, to be read after a
        # failure that did not come back.
        shutil.rmtree(self.dir + ".previous", ignore_errors=True)
        if os.path.exists(self.dir):
            os.rename(self.dir, self.dir + ".previous")
        os.makedirs(self.dir)
        self.width, self.height = width, height
        self.processes = []
        self.starts = []  # (process, log file) of each start of the program
        self.depth = depth
        self.xvfb, self.display = self.start_display(width, height)
        self.env = dict(os.environ, DISPLAY=self.display)
        self.folder = None
        self.exe = exe

    def start_display(self, width, height):
        """The X server the program runs on: (its process, its display name)."""
        return start_xvfb(width, height, self.depth)

    # The program -----------------------------------------------------------

    @property
    def program_file(self):
        """The installed program on this machine."""
        return os.path.join(self.folder, self.exe_name)

    @property
    def ini_unix(self):
        """The settings file on this machine: beside the program, named after it."""
        stem = self.exe_name[:-4] if self.exe_name.endswith(".exe") else self.exe_name
        return os.path.join(self.folder, stem + ".ini")

    def write_ini(self, content):
        with open(self.ini_unix, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("ascii"))

    def read_ini(self):
        try:
            with open(self.ini_unix, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start(self, path=None, args=()):
        """Starts the program (the installed one, or the file at path)."""
        log_path = os.path.join(self.dir, f"{self.host}-{len(self.starts)}.log")
        log = open(log_path, "wb")
        process = subprocess.Popen(self.command(path or self.program_file, args), env=self.env,
                                   stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        self.starts.append((process, log_path))
        return process

    def why_no_window(self):
        """What the started programs did and said, for a start that showed nothing."""
        told = []
        for i, (process, log) in enumerate(self.starts):
            state = "running" if process.poll() is None else f"ended with {process.returncode}"
            said = self.notable_lines(log)
            told.append(f"start {i}: {state}" + (f", said: {' | '.join(said)}" if said else ""))
        return "; ".join(told) or "nothing was started"

    def notable_lines(self, log):
        with open(log, "rb") as f:
            lines = f.read().decode("utf-8", "replace").splitlines()
        return [line for line in lines if line.strip()][:8]

    # The X server's view ----------------------------------------------------

    def x(self, *command, check=True, timeout=30):
        """Runs an X client on this desk's display; fails on its failure."""
        out = subprocess.run(list(map(str, command)), env=self.env, capture_output=True,
                             text=True, timeout=timeout)
        if check and out.returncode != 0:
            raise CaseFailed(f"{command[0]} {' '.join(map(str, command[1:]))} failed with "
                             f"{out.returncode}: {out.stderr.strip()[-500:]}")
        return out

    def windows(self):
        """The program's windows, found by their title."""
        # xdotool walks the window tree, and a window that goes away during
        # the walk (a manager's frame or ready-check window) ends it with
        # BadWindow: the tree changed under it, and the walk is made again.
        for _ in range(20):
            out = self.x("xdotool", "search", "--name", f"^{TITLE}$", check=False)
            if "BadWindow" not in out.stderr:
                break
        # Finding none is xdotool's status 1 with nothing said; anything else is a failure.
        if out.returncode not in (0, 1) or (out.returncode == 1 and out.stderr.strip()):
            raise CaseFailed(f"xdotool search failed with {out.returncode}: {out.stderr.strip()}")
        return [int(w) for w in out.stdout.split()]

    def mapped_windows(self):
        return [w for w in self.windows() if self.geometry(w).get("map") == "IsViewable"]

    def wait_window(self, timeout=30):
        try:
            found = wait_for(self.mapped_windows, timeout, "the face window to appear")
        except CaseFailed as failure:
            windows = [f"{w} {self.geometry(w).get('map')}" for w in self.windows()]
            raise CaseFailed(f"{failure} ({self.why_no_window()}; windows titled {TITLE}: "
                             f"{windows or 'none'})") from None
        return found[0]

    def geometry(self, window):
        out = self.x("xwininfo", "-id", window, check=False)
        info = {}
        for line in out.stdout.splitlines():
            line = line.strip()
            for key, label in (("x", "Absolute upper-left X:"), ("y", "Absolute upper-left Y:"),
                               ("width", "Width:"), ("height", "Height:")):
                if line.startswith(label):
                    info[key] = int(line.split(":")[1])
            if line.startswith("Map State:"):
                info["map"] = line.split(":")[1].strip()
        return info

    def wait_geometry(self, window, want, timeout=10):
        """Waits until the window's rectangle is want = (x, y, width, height)."""
        def matches():
            g = self.geometry(window)
            return (g.get("x"), g.get("y"), g.get("width"), g.get("height")) == want
        try:
            wait_for(matches, timeout, f"the window at {want}")
        except CaseFailed:
            raise CaseFailed(f"window is at {self.geometry(window)}, wanted {want}") from None

    def frame(self, window):
        """The rectangle of the window's top-level ancestor: its own, or the
        frame a window manager put round it."""
        for _ in range(10):
            out = self.x("xwininfo", "-tree", "-id", window, check=False).stdout
            ids = {line.split(":")[0].strip(): line.split(":")[1].split()[0]
                   for line in out.splitlines() if "window id:" in line}
            if not ids or ids.get("Parent window id") == ids.get("Root window id"):
                break
            window = int(ids["Parent window id"], 16)
        g = self.geometry(window)
        return g.get("x"), g.get("y"), g.get("width"), g.get("height")

    def net_wm_state(self, window):
        return self.x("xprop", "-id", window, "_NET_WM_STATE", check=False).stdout

    def xdotool(self, *args):
        self.x("xdotool", *args)

    def double_click(self, x, y):
        self.xdotool("mousemove", x, y)
        self.xdotool("click", "--repeat", 2, "--delay", 100, 1)

    def wait_exit(self, process, timeout=15):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"the program did not end within {timeout} s") from None

    def screenshot(self, name, box=None):
        """The screen, or a box (left, top, width, height) of it, straight
        from the X server, as pixels addressed in screen coordinates; save()
        keeps it as name.png for people."""
        if box is not None:
            left, top = max(box[0], 0), max(box[1], 0)
            right, bottom = min(box[0] + box[2], self.width), min(box[1] + box[3], self.height)
            box = (left, top, right - left, bottom - top)
        crop = [] if box is None else ["-crop", f"{box[2]}x{box[3]}+{box[0]}+{box[1]}", "+repage"]
        out = subprocess.run(["import", "-window", "root", *crop, "-depth", "8", "ppm:-"],
                             env=self.env, capture_output=True, timeout=60)
        if out.returncode != 0:
            raise CaseFailed(f"no screenshot: {out.stderr.decode(errors='replace')[-300:]}")
        return Image.from_ppm(out.stdout, os.path.join(self.dir, name + ".png"),
                              (0, 0) if box is None else box[:2])

    def wait_picture(self, wrong, what, name="screen", box=None, timeout=10, interval=0.05,
                     shoot=None):
        """Takes screenshots (shoot's, the desk's own without one) until
        wrong(picture) finds nothing wrong in one: every case that reads
        pixels waits for the picture this way. wrong gives a list of what
        differs; the failure quotes its first items."""
        last = {}
        shoot = shoot or self.screenshot

        def right():
            last["shot"] = shoot(name, box)
            last["wrong"] = wrong(last["shot"])
            return not last["wrong"]

        try:
            wait_for(right, timeout, what, interval)
        except CaseFailed:
            raise CaseFailed(f"{what}: {len(last['wrong'])} wrong, first {last['wrong'][:8]}; "
                             f"see {last['shot'].save()}") from None
        return last["shot"]

    def spoil(self, window, boxes, colour=(255, 0, 0)):
        """Draws over boxes (client pixels) of a window from another X client,
        as another program may: the window is told nothing. Fails unless
        the boxes' centres read back in that colour straight afterwards."""
        args = [str(window), "%d,%d,%d" % colour] + ["%d,%d,%d,%d" % b for b in boxes]
        out = subprocess.run([sys.executable, "-c", SPOIL_SCRIPT, *args], env=self.env,
                             capture_output=True, text=True, timeout=30)
        if out.returncode != 0:
            raise CaseFailed(f"the damage did not reach the screen: {out.stdout}{out.stderr}")

    def placed(self, where, size=None):
        """Where a window asked for at where comes up on this desk."""
        return where

    def warm_up(self):
        """Whatever a desktop has running before the user starts the program."""

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class WineDesk(Desk):
    """The Windows program under Wine, in a copy of a Wine prefix."""

    host = "wine"
    exe_name = "VorlaneSkellup.exe"

    def __init__(self, name, exe, work, base_prefix, **size):
        super().__init__(name, exe, work, **size)
        self.prefix = os.path.join(self.dir, "prefix")
        shutil.copytree(base_prefix, self.prefix, symlinks=True, copy_function=_copy_prefix_file)
        for leftover in ("wineserver", ".update-timestamp-lock"):
            try:
                os.unlink(os.path.join(self.prefix, leftover))
            except FileNotFoundError:
                pass
        self.env.update(WINEPREFIX=self.prefix, **WINE_ENV)
        self.drive = os.path.join(self.prefix, "drive_c")
        self.install(exe, FOLDER_NAME)

    def install(self, exe, folder_name):
        """Copies the program into C:\\Program Files\\folder_name."""
        self.windows_folder = "C:\\Program Files\\" + folder_name
        self.folder = self.unix_path(self.windows_folder)
        os.makedirs(self.folder, exist_ok=True)
        shutil.copy(exe, self.program_file)

    def unix_path(self, windows_path):
        """Where a C: path of the prefix lies on this machine."""
        drive, rest = windows_path[0].lower(), windows_path[3:]
        assert drive == "c", windows_path
        return os.path.join(self.prefix, "drive_c", *rest.split("\\"))

    @property
    def exe_path(self):
        return self.windows_folder + "\\" + self.exe_name

    def command(self, path, args):
        if path == self.program_file:
            path = self.exe_path
        return ["wine", path, *args]

    def notable_lines(self, log):
        # Wine's error lines say why a window could not be made.
        lines = super().notable_lines(log) if os.path.getsize(log) < 65536 else []
        errors = [line for line in lines if line.startswith("err:")]
        return errors or lines

    def short_path(self, windows_path):
        out = subprocess.run(["winepath", "-s", windows_path], env=self.env,
                             capture_output=True, text=True, timeout=60)
        return out.stdout.strip()

    def set_dpi(self, dots_per_inch):
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dots_per_inch), "/f"], env=self.env,
                       check=True, timeout=60, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        # The setting reaches the next process once the server has written it.
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=60)

    def tool(self, name):
        """A helper program of tests/e2e, built by the windows preset beside the
        cases' work folder (or in $FACE_E2E_TOOLS)."""
        folder = os.environ.get("FACE_E2E_TOOLS") or os.path.join(
            os.path.dirname(os.path.dirname(self.dir)), "tests", "e2e")
        path = os.path.join(folder, name)
        if not os.path.isfile(path):
            raise CaseFailed(f"{path} is missing: the windows preset builds it "
                             f"from tests/e2e/{name[:-4]}.cpp")
        return path

    def probe(self, *args, timeout=120):
        """tests/e2e/probe.cpp: the profile functions and a look at the running program."""
        out = subprocess.run(["wine", self.tool("probe.exe"), *map(str, args)], env=self.env,
                             capture_output=True, text=True, timeout=timeout)
        if out.returncode != 0:
            raise CaseFailed(f"probe {args[0]} ended with {out.returncode}: "
                             f"{out.stdout}{out.stderr[-500:]}")
        return out.stdout

    def repaint(self, window):
        self.probe("repaint", TITLE)

    def warm_up(self):
        # Wine up first, as on a desktop where the user starts the program:
        # Wine's launchers race each other to start the server of a prefix
        # never used.
        subprocess.run(["wineserver", "-p60"], env=self.env, check=True, timeout=60)
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, check=True, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        super().close()

    def cleanup(self):
        shutil.rmtree(self.prefix, ignore_errors=True)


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


# What the helper scripts below (and the cases') begin with: libX11 through
# ctypes, with the calls every one of them makes.
XLIB_PRELUDE = r"""
import ctypes, struct, sys, time
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
"""

# Maps small windows until the window manager manages one; exits 1 if it
# manages none within 60 s.
WM_READY_SCRIPT = XLIB_PRELUDE + r"""
x11.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]
x11.XFree.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
wm_state = x11.XInternAtom(display, b"WM_STATE", 0)


def managed(window):
    # The window manager sets WM_STATE on the windows it manages.
    kind, form = ctypes.c_ulong(), ctypes.c_int()
    count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    x11.XGetWindowProperty(display, window, wm_state, 0, 2, 0, wm_state, ctypes.byref(kind),
                           ctypes.byref(form), ctypes.byref(count), ctypes.byref(after),
                           ctypes.byref(data))
    if data:
        x11.XFree(data)
    return kind.value == wm_state and count.value > 0


deadline = time.monotonic() + 60
while time.monotonic() < deadline:
    window = x11.XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0)
    x11.XMapWindow(display, window)
    x11.XSync(display, 0)
    tried = time.monotonic()
    while time.monotonic() - tried < 1:
        if managed(window):
            x11.XDestroyWindow(display, window)
            x11.XSync(display, 0)
            sys.exit(0)
        time.sleep(0.02)
    x11.XDestroyWindow(display, window)
sys.exit(1)
"""

# Draws filled rectangles on a window as any X client may, then reads their
# centres back; exits 1 if one of them is not in the colour drawn:
#   SPOIL_SCRIPT WINDOW R,G,B X,Y,W,H...
SPOIL_SCRIPT = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XCreateGC.restype = ctypes.c_void_p
x11.XCreateGC.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_void_p]
x11.XSetForeground.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_ulong]
x11.XFillRectangle.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p, ctypes.c_int,
                               ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
display = x11.XOpenDisplay(None)
window = int(sys.argv[1])
r, g, b = map(int, sys.argv[2].split(","))
colour = (r << 16) | (g << 8) | b
gc = x11.XCreateGC(display, window, 0, None)
x11.XSetForeground(display, gc, colour)
boxes = [tuple(map(int, box.split(","))) for box in sys.argv[3:]]
for x, y, w, h in boxes:
    x11.XFillRectangle(display, window, gc, x, y, w, h)
x11.XSync(display, 0)
seen = []
for x, y, w, h in boxes:
    image = x11.XGetImage(display, window, x + w // 2, y + h // 2, 1, 1, 0xFFFFFF, 2)  # ZPixmap
    seen.append(x11.XGetPixel(image, 0, 0) & 0xFFFFFF if image else None)
x11.XCloseDisplay(display)
print(" ".join("%06x" % s if s is not None else "none" for s in seen))
sys.exit(0 if all(s == colour for s in seen) else 1)
"""


class Image:
    def __init__(self, width, height, data, path, origin=(0, 0)):
        self.width, self.height, self.data, self.path = width, height, data, path
        self.origin = origin

    def save(self):
        """Writes the picture to its PNG file and says where."""
        header = f"P6 {self.width} {self.height} 255\n".encode()
        subprocess.run(["convert", "ppm:-", self.path], input=header + self.data, check=True,
                       timeout=60)
        return self.path

    @classmethod
    def from_ppm(cls, ppm, path, origin=(0, 0)):
        # "P6 <width> <height> <max>" and one blank, then the bytes.
        fields, at = [], 0
        while len(fields) < 4:
            while at < len(ppm) and ppm[at:at + 1].isspace():
                at += 1
            start = at
            while at < len(ppm) and not ppm[at:at + 1].isspace():
                at += 1
            if at == start:
                raise CaseFailed(f"no picture could be read from {path}")
            fields.append(ppm[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise CaseFailed(f"{path} is not an 8-bit picture: {fields}")
        width, height = int(fields[1]), int(fields[2])
        data = ppm[at + 1: at + 1 + width * height * 3]
        if len(data) < width * height * 3:
            raise CaseFailed(f"{path} holds {len(data)} bytes of a {width} x {height} picture")
        return cls(width, height, data, path, origin)

    def pixel(self, x, y):
        """The colour at a screen point; None outside the picture."""
        x, y = x - self.origin[0], y - self.origin[1]
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


# Shared by the cases ----------------------------------------------------------

HERE = os.path.dirname(os.path.abspath(__file__))
FACE_BMP = os.path.join(HERE, "..", "..", "assets", "face.bmp")
SECTION = "[Vorlane Skellup]"
FACE_W, FACE_H = 173, 250
TPP = 15  # twips per pixel at 96 DPI
# A point on the face, clear of the eyes, in client pixels.
ON_FACE = (86, 200)

# The window managers the Linux program is tried under: the command and
# whether it wants a D-Bus session of its own. The cases that need a window
# manager run under CI_MANAGERS; the others serve runs by hand
# (face_e2e.py x11-i3.CASE ...).
MANAGERS = {
    "openbox": (["openbox", "--sm-disable"], False),
    "xfwm4": (["xfwm4", "--compositor=off", "--sm-client-disable"], True),
    "metacity": (["metacity", "--replace", "--sm-disable"], True),
    # MATE's manager with its compositor, which draws shadows.
    "marco": (["marco", "--replace", "--sm-disable", "--composite"], True),
    "fluxbox": (["fluxbox"], False),
    "mutter": (["mutter", "--x11", "--replace", "--sm-disable"], True),
    "kwin_x11": (["kwin_x11", "--replace"], True),
    "i3": (["i3", "-c", "{home}/i3.config"], False),
    "awesome": (["awesome"], False),
    "icewm": (["icewm"], False),
}
CI_MANAGERS = ("openbox", "xfwm4", "metacity", "marco")
KEEP_ON_SCREEN = {"metacity", "marco", "mutter", "kwin_x11"}
MANAGED = tuple(f"x11-{name}" for name in CI_MANAGERS)  # their variants

# Where each case runs: the Windows program under Wine, the Linux program
# natively without a window manager and under each window manager.
VARIANTS = {
    "wine": ("wine", None),
    "x11": ("x11", None),
    **{f"x11-{name}": ("x11", name) for name in MANAGERS},
}
CASES = {}       # "variant.name" -> case function
# host -> the desk's maker for hosts of other files (wayland_rig.py):
# maker(variant, name, exe, work, **extra)
DESKS = {}
SLOW_CASES = set()


def case(function=None, *, slow=False, hosts=("wine", "x11"), openbox=False, managers=False,
         variants=None):
    """Registers an end-to-end case under its function's name for each host
    it runs on (and under the CI window managers too where one matters:
    managers, or openbox, its older name), or for the variants named. Slow
    cases (minutes, not seconds) run only in the soak run."""
    def register(f):
        under = list(MANAGED) if (openbox or managers) and "x11" in hosts else []
        chosen = variants or (list(hosts) + under)
        for variant in chosen:
            name = f"{variant}.{f.__name__}"
            CASES[name] = f
            if slow:
                SLOW_CASES.add(name)
        return f
    return register(function) if function is not None else register


def find_case(name):
    """The case of a registered name, or of a window manager's variant of a
    case that runs under openbox; None for none."""
    if name in CASES:
        return CASES[name]
    variant, _, rest = name.partition(".")
    if variant in VARIANTS and VARIANTS[variant][1]:
        return CASES.get(f"x11-openbox.{rest}")
    return None


def make_desk(variant, name, exe, work, **extra):
    host, window_manager = VARIANTS[variant]
    if host in DESKS:
        return DESKS[host](variant, name, exe, work, **extra)
    if host == "wine":
        return WineDesk(name, exe, work, os.path.join(work, "base-prefix"), **extra)
    return X11Desk(name, exe, work, window_manager=window_manager, **extra)


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


def ini_text(top, left):
    return f"{SECTION}\r\nTop={top}\r\nLeft={left}\r\n".encode()


def saved_text(desk, top, left):
    """What a first save writes into a file that has none: Windows' line
    ends under Wine, the Linux program's own otherwise."""
    text = ini_text(top, left)
    return text if desk.host == "wine" else text.replace(b"\r\n", b"\n")


def double_click_and_wait(desk, process, window):
    g = desk.geometry(window)
    desk.double_click(g["x"] + ON_FACE[0], g["y"] + ON_FACE[1])
    desk.wait_exit(process, timeout=15)


def load_face():
    """The face picture's pixels as rows of (r, g, b), top row first."""
    with open(FACE_BMP, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        row = data[start:start + width * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
    return rows


def wrong_face_pixels(where, points, face=None):
    """For wait_picture: the points of the face (client pixels) that do not
    show the picture with the window at where."""
    face = face or load_face()

    def wrong(shot):
        return [((x, y), shot.pixel(where[0] + x, where[1] + y), face[y][x]) for x, y in points
                if shot.pixel(where[0] + x, where[1] + y) != face[y][x]]
    return wrong
