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


# How Wine shows a line sent to the debugger (OutputDebugStringA).
DEBUGGER_LINE = re.compile(r'[0-9a-f]+:warn:debugstr:OutputDebugStringA "(.*)\\n"')


def traced_lines(desk):
    """The trace's lines in what the last start wrote (Wine's own lines
    aside), and those it sent to the debugger."""
    with open(desk.starts[-1][1], "rb") as f:
        lines = f.read().decode("utf-8", "replace").splitlines()
    told = [line for line in lines if line.startswith("VorlaneSkellup:")]
    sent = [m.group(1) for m in map(DEBUGGER_LINE.fullmatch, lines) if m]
    return told, sent


def without_standard_error(desk):
    """For the next start under Wine: through start.exe, which gives the
    program no standard error, with Wine showing what goes to the debugger."""
    desk.command = lambda path, args: ["wine", "start", "/wait", "/unix", path, *args]
    desk.env["WINEDEBUG"] = "-all,+debugstr"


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
    rounds = [("1", 2, None), (None, 0, None), ("0", 0, None)]
    if desk.host == "wine":
        # Started with no standard error, the lines go to the debugger.
        rounds += [("1", 2, without_standard_error), (None, 0, without_standard_error)]
    wine_debug = desk.env.get("WINEDEBUG")
    for path in locked:
        chattr("+i", path)
    try:
        for value, told, how in rounds:
            what = f"{TRACE}={value}" if value is not None else f"without {TRACE}"
            if how:
                what += ", without standard error"
                how(desk)
            desk.env.pop(TRACE, None)
            if value is not None:
                desk.env[TRACE] = value
            process, _ = start_at(desk, FIRST_START, what=what)
            end_by_double_click(desk, process, FIRST_START)
            on_error, to_debugger = traced_lines(desk)
            lines = to_debugger if how else on_error
            expect(len(lines) == told and all(REFUSED_WRITE.fullmatch(line) for line in lines),
                   f"{what}: the trace said {lines}, not {told} refused writes")
            expect(not (on_error if how else to_debugger),
                   f"{what}: lines went both ways: {on_error} {to_debugger}")
            expect(ini_files(desk) == before, f"{what}: a settings file was written")
    finally:
        desk.env.pop(TRACE, None)
        desk.__dict__.pop("command", None)
        if wine_debug is not None:
            desk.env["WINEDEBUG"] = wine_debug
        for path in locked:
            chattr("-i", path)
