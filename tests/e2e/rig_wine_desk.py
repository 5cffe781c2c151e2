"""The Windows program's desk: Wine in a copy of a Wine prefix."""

import os
import shutil
import subprocess

from rig_desk import Desk
from rig_facts import FOLDER_NAME, TITLE
from rig_servers import WINE_ENV, copy_prefix_file
from rig_wait import CaseFailed


class WineDesk(Desk):
    """The Windows program under Wine, in a copy of a Wine prefix."""

    host = "wine"
    exe_name = "VorlaneSkellup.exe"

    def __init__(self, name, exe, work, base_prefix, **size):
        super().__init__(name, exe, work, **size)
        self.prefix = os.path.join(self.dir, "prefix")
        shutil.copytree(base_prefix, self.prefix, symlinks=True, copy_function=copy_prefix_file)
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
