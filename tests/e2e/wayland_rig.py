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

# The rig's parts: the Wayland desk (wayland_desk), KWin's and GNOME Shell's
# (wayland_kwin, wayland_gnome). This module registers their desks, and
# names what the cases use of them.
import rig
from wayland_desk import (HEIGHT, LEGACY_UUID, SESSION_VARIABLES, SOCKET,  # noqa: F401
                          SYSTEM_PYTHON, UUID, WIDTH, Commands, NativeWindow, WaylandDesk,
                          kwin_script_name, live_members)
from wayland_gnome import GnomeDesk, install_unsafe_extension, shell_version  # noqa: F401
from wayland_kwin import KWinDesk, kwin_output_config  # noqa: F401


def _make(variant, name, exe, work, **extra):
    compositor = rig.VARIANTS[variant][1]
    if compositor.startswith("kwin"):
        return KWinDesk(name, exe, work, scale=2 if compositor == "kwin-scaled" else 1, **extra)
    return GnomeDesk(name, exe, work, enable_extension=compositor == "gnome", **extra)


rig.DESKS["wayland"] = _make
