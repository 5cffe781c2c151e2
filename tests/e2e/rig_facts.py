"""What the cases know of the program and of the desks it runs on: its
window, its settings file, and the window managers it is tried under."""

import os

FOLDER_NAME = "Vorlane Skellup"
TITLE = "Form1"

HERE = os.path.dirname(os.path.abspath(__file__))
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
