"""The opt-in trace of skipped statements on the real program: silent
unless VORLANE_SKELLUP_TRACE is set, then a line on standard error for each
statement skipped, here the two writes of a save into a folder that can't
be written."""

import os
import re

from rig import case, expect
from cases_settings import FIRST_START, chattr, end_by_double_click, ini_files, set_ini, start_at

TRACE = "VORLANE_SKELLUP_TRACE"
REFUSED_WRITE = re.compile(r"VorlaneSkellup: skipped commands\.cpp:\d+ \(WriteIniString\): "
                           r"WritePrivateProfileStringW: .+ \([1-9]\d*\)")


def traced_lines(desk):
    """The trace's lines in what the last start wrote (Wine's own lines
    aside)."""
    with open(desk.starts[-1][1], "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines()
    return [line for line in lines if line.startswith("VorlaneSkellup:")]


@case
def trace_tells_of_a_save_that_fails(desk):
    """With the variable set, a double-click whose settings file can't be
    written prints one line for each of its two writes, naming the call and
    the system's reason, and still ends the program; without it the same
    save prints nothing."""
    set_ini(desk, None)
    folder = os.path.dirname(desk.ini_unix)
    if desk.host == "x11":
        # A copy in a folder it can't write keeps its settings in the
        # configuration folder: that one can't be written either.
        config = os.path.join(desk.env["HOME"], ".config")
        os.makedirs(config, exist_ok=True)
        desk.env["XDG_CONFIG_HOME"] = config
        locked = [folder, config]
    else:
        locked = [folder]
    before = ini_files(desk)
    for path in locked:
        chattr("+i", path)
    try:
        for value, told in (("1", 2), (None, 0), ("0", 0)):
            what = f"{TRACE}={value}" if value is not None else f"without {TRACE}"
            desk.env.pop(TRACE, None)
            if value is not None:
                desk.env[TRACE] = value
            process, _ = start_at(desk, FIRST_START, what=what)
            end_by_double_click(desk, process, FIRST_START)
            lines = traced_lines(desk)
            expect(len(lines) == told and all(REFUSED_WRITE.fullmatch(line) for line in lines),
                   f"{what}: the trace said {lines}, not {told} refused writes")
            expect(ini_files(desk) == before, f"{what}: a settings file was written")
    finally:
        desk.env.pop(TRACE, None)
        for path in locked:
            chattr("-i", path)
