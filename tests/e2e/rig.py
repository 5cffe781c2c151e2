"""Runs the real program under Wine on a virtual X display, as a user would.

Each case gets its own X server, its own copy of a Wine prefix and its own
program folder, so cases can run side by side and in any order. Waiting is
bounded polling on a condition, never a bare sleep.
"""

import os
import shutil
import subprocess
import time

# Wine stays quiet unless FACE_WINEDEBUG asks for its channels (say
# "err+all"); each start's output goes to the case's wine-N.log.
WINE_ENV = {"WINEDEBUG": os.environ.get("FACE_WINEDEBUG", "-all"),
            "WINEDLLOVERRIDES": "mscoree,mshtml="}
PROGRAM_FOLDER = r"C:\Program Files\Vorlane Skellup"
EXE_NAME = "VorlaneSkellup.exe"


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


class Desktop:
    """An X server, a Wine prefix and the program installed in it."""

    def __init__(self, name, exe, work, base_prefix, width=1920, height=1080):
        self.name = name
        self.dir = os.path.join(work, name)
        # The last run's folder is kept beside this one: when a failed case
        # is run again, its screenshots and logs stay to be read.
        shutil.rmtree(self.dir + ".previous", ignore_errors=True)
        if os.path.exists(self.dir):
            os.rename(self.dir, self.dir + ".previous")
        os.makedirs(self.dir)
        self.width, self.height = width, height
        self.prefix = os.path.join(self.dir, "prefix")
        shutil.copytree(base_prefix, self.prefix, symlinks=True, copy_function=_copy_prefix_file)
        for leftover in ("wineserver", ".update-timestamp-lock"):
            try:
                os.unlink(os.path.join(self.prefix, leftover))
            except FileNotFoundError:
                pass
        self.xvfb = None
        self.display = None
        self._start_x()
        self.env = dict(os.environ, WINEPREFIX=self.prefix, DISPLAY=self.display, **WINE_ENV)
        self.processes = []
        self.install(exe, PROGRAM_FOLDER)

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             f"{self.width}x{self.height}x24", "-nolisten", "tcp", "-wr"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise CaseFailed("Xvfb did not start")
        self.display = ":" + number

    # Paths -----------------------------------------------------------------

    def unix_path(self, windows_path):
        """Where a C: path of the prefix lies on this machine."""
        drive, rest = windows_path[0].lower(), windows_path[3:]
        assert drive == "c", windows_path
        return os.path.join(self.prefix, "drive_c", *rest.split("\\"))

    def install(self, exe, folder):
        target = self.unix_path(folder)
        os.makedirs(target, exist_ok=True)
        shutil.copy(exe, os.path.join(target, EXE_NAME))
        self.folder = folder

    @property
    def exe_path(self):
        return self.folder + "\\" + EXE_NAME

    @property
    def ini_unix(self):
        return self.unix_path(self.folder + "\\" + EXE_NAME[:-3] + "ini")

    def write_ini(self, content):
        with open(self.ini_unix, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode("ascii"))

    def read_ini(self):
        try:
            with open(self.ini_unix, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def short_path(self, windows_path):
        out = subprocess.run(["winepath", "-s", windows_path], env=self.env,
                             capture_output=True, text=True, timeout=60)
        return out.stdout.strip()

    # The program -----------------------------------------------------------

    def start(self, path=None, args=()):
        log = open(os.path.join(self.dir, f"wine-{len(self.processes)}.log"), "wb")
        process = subprocess.Popen(["wine", path or self.exe_path, *args], env=self.env,
                                   stdout=log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def windows(self):
        out = subprocess.run(["xdotool", "search", "--name", "^Form1$"], env=self.env,
                             capture_output=True, text=True)
        return [int(w) for w in out.stdout.split()]

    def mapped_windows(self):
        return [w for w in self.windows() if self.geometry(w).get("map") == "IsViewable"]

    def wait_window(self, timeout=30):
        try:
            found = wait_for(self.mapped_windows, timeout, "the face window to appear")
        except CaseFailed as failure:
            # What the started programs did, for a start that never shows.
            states = [f"wine-{i}: " + ("running" if p.poll() is None else f"ended with {p.returncode}")
                      for i, p in enumerate(self.processes)]
            windows = [f"{w} {self.geometry(w).get('map')}" for w in self.windows()]
            raise CaseFailed(f"{failure} ({'; '.join(states)}; windows titled Form1: "
                             f"{windows or 'none'})") from None
        return found[0]

    def geometry(self, window):
        out = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                             capture_output=True, text=True)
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

    def net_wm_state(self, window):
        out = subprocess.run(["xprop", "-id", str(window), "_NET_WM_STATE"], env=self.env,
                             capture_output=True, text=True)
        return out.stdout

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=30)

    def double_click(self, x, y):
        self.xdotool("mousemove", x, y)
        self.xdotool("click", "--repeat", 2, "--delay", 100, 1)

    def wait_exit(self, process, timeout=15):
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"the program did not end within {timeout} s") from None

    def screenshot(self, name):
        """The whole screen as rows of (r, g, b); the PNG is kept for people."""
        png = os.path.join(self.dir, name + ".png")
        subprocess.run(["import", "-window", "root", png], env=self.env, check=True, timeout=60)
        ppm = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                             timeout=60).stdout
        return Image.from_ppm(ppm, png)

    def close(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.xvfb:
            self.xvfb.kill()
            self.xvfb.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Image:
    def __init__(self, width, height, data, path):
        self.width, self.height, self.data, self.path = width, height, data, path

    @classmethod
    def from_ppm(cls, ppm, path):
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
        return cls(width, height, ppm[at + 1: at + 1 + width * height * 3], path)

    def pixel(self, x, y):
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

CASES = {}


SLOW_CASES = set()


def case(function=None, *, slow=False):
    """Registers an end-to-end case under its function's name. Slow cases
    (minutes, not seconds) run only in the soak run, not in every test run."""
    def register(f):
        CASES[f.__name__] = f
        if slow:
            SLOW_CASES.add(f.__name__)
        return f
    return register(function) if function is not None else register


def expect(condition, message):
    if not condition:
        raise CaseFailed(message)


def ini_text(top, left):
    return f"{SECTION}\r\nTop={top}\r\nLeft={left}\r\n".encode()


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
