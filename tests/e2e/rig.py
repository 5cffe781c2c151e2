"""Runs the real program on a virtual X display, as a user would.

The same cases run each program on its desk: the Windows program under Wine
(WineDesk) and the Linux program natively (X11Desk), the latter with no
window manager or under openbox. Each case gets its own X server, its own
program folder (and, under Wine, its own copy of a Wine prefix), so cases
can run side by side and in any order. Waiting is bounded polling on a
condition, never a bare sleep.

The benchmarks run their programs on these desks too, through
bench/e2e_desks.py alone: what it names is what they rely on here.

The rig's parts live in modules of their own, each named here: waiting
(rig_wait), what the cases know of the program (rig_facts), the X server
and the Wine prefix (rig_servers), the small X clients (rig_scripts),
pictures (rig_pictures), the desk (rig_desk) and each host's
(rig_wine_desk, rig_x11_desk). This module registers the cases and makes
the desks.
"""

import os

# Every name the cases, the Wayland rig and the benchmarks use comes from
# here: the modules below hold them by concern.
from rig_desk import Desk  # noqa: F401
from rig_facts import (CI_MANAGERS, FACE_H, FACE_W, FOLDER_NAME, HERE,  # noqa: F401
                       KEEP_ON_SCREEN, MANAGED, MANAGERS, ON_FACE, SECTION, TITLE, TPP)
from rig_pictures import FACE_BMP, Image, load_face, wrong_face_pixels  # noqa: F401
from rig_scripts import SPOIL_SCRIPT, WM_READY_SCRIPT, XLIB_PRELUDE  # noqa: F401
from rig_servers import WINE_ENV, make_base_prefix, start_xvfb  # noqa: F401
from rig_wait import CaseFailed, expect, wait_for  # noqa: F401
from rig_wine_desk import WineDesk
from rig_x11_desk import X11Desk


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
