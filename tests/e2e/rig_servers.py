"""What a desk runs on: a virtual X server of its own and, under Wine, a copy
of a Wine prefix made once per test run."""

import os
import shutil
import subprocess

from rig_wait import CaseFailed

# Wine's error messages go to each start's wine-N.log (FACE_WINEDEBUG asks
# for more or for none): a start that shows no window is explained there.
WINE_ENV = {"WINEDEBUG": os.environ.get("FACE_WINEDEBUG", "-all,err+all"),
            "WINEDLLOVERRIDES": "mscoree,mshtml="}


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


def copy_prefix_file(source, target):
    if any(os.sep + shared + os.sep in source for shared in _SHARED_PREFIX_DIRS):
        try:
            os.link(source, target)
            return target
        except OSError:
            pass
    return shutil.copy2(source, target)
