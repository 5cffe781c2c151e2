"""The benchmarks' one way into the end-to-end rig (tests/e2e): the desks it
starts the programs on and the few helpers that go with them. Benchmarks
import these from here and nothing else from tests/e2e, so what they rely on
is this list; the rig never imports the benchmarks.

A desk (WineDesk: an Xvfb with a Wine prefix; X11Desk: an Xvfb, with a
window manager if asked) is used through its start, write_ini, xdotool and
close, and its dir, env, folder, windows_folder, exe_path, program_file,
prefix, xvfb and processes.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
from rig import (FACE_H, FACE_W, TITLE, TPP, CaseFailed, WineDesk, X11Desk,  # noqa: E402
                 ini_text, make_base_prefix, wait_for)
from cases_outline import close_as_a_window_manager  # noqa: E402

__all__ = ["FACE_H", "FACE_W", "TITLE", "TPP", "CaseFailed", "WineDesk", "X11Desk", "ini_text",
           "make_base_prefix", "wait_for", "close_as_a_window_manager"]
