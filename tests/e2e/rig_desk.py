"""A desk: an X server and the program installed in a folder of its own,
with what every case reads of the X server's view and does as a user."""

import os
import shutil
import subprocess
import sys

from rig_facts import TITLE
from rig_pictures import Image
from rig_scripts import SPOIL_SCRIPT
from rig_servers import start_xvfb
from rig_wait import CaseFailed, wait_for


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
