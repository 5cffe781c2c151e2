#!/usr/bin/env python3
"""Start-up time under Wine: the face program against a minimal window program.

    bench/windows/wine_start.py [--rounds N] [--exe FILE] [--minimal FILE] [--work DIR]

Measures the time from starting `wine PROGRAM` until its window is mapped
and, for the face program, cut to its outline (an X bounding shape). Both
programs run in turn in each round on one display and one Wine prefix, so
drifts of the machine touch both alike. Two settings:

  cold  no Wine server running: every start brings up the server and
        Wine's own processes, as the first program after logging in does;
  warm  another program of the prefix keeps the server running, as when the
        program is started again later in a session.

Windows are found by polling xdotool and xwininfo (about 12 ms a round), so
figures are good to about a hundredth of a second.
"""

import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import e2e_desks  # noqa: E402
import side_by_side  # noqa: E402
from e2e_desks import close_as_a_window_manager  # noqa: E402

MINIMAL_NAME = "minimal_window.exe"
FACE_TITLE, MINIMAL_TITLE = "Form1", "MinimalWindow"


def window_state(desk, title):
    """(window, mapped, shaped) of the first window with this title, or None."""
    found = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=desk.env,
                           capture_output=True, text=True).stdout.split()
    if not found:
        return None
    window = int(found[0])
    info = subprocess.run(["xwininfo", "-shape", "-id", str(window)], env=desk.env,
                          capture_output=True, text=True).stdout
    mapped = "Map State: IsViewable" in info
    shaped = "Window shape extents:" in info
    return window, mapped, shaped


def start_once(desk, path, title, wants_shape, timeout=60):
    """Seconds until mapped, and until mapped and shaped; then closes the program."""
    started = time.monotonic()
    process = subprocess.Popen(["wine", path], env=desk.env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped_at = ready_at = None
    window = None
    while ready_at is None:
        now = time.monotonic()
        if now - started > timeout:
            process.kill()
            raise SystemExit(f"{path}: no window after {timeout} s")
        state = window_state(desk, title)
        if state:
            window, mapped, shaped = state
            if mapped and mapped_at is None:
                mapped_at = now
            if mapped and (shaped or not wants_shape):
                ready_at = now
        time.sleep(0.002)
    close_as_a_window_manager(desk, window)
    try:
        process.wait(timeout=30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return mapped_at - started, ready_at - started


def wait_for_no_server(desk):
    subprocess.run(["wineserver", "-w"], env=desk.env, timeout=120)


def main():
    args = side_by_side.arguments(MINIMAL_NAME, "wine_start",
                                  rounds={"type": int, "default": 9})
    base = side_by_side.base_prefix(args)
    with e2e_desks.WineDesk("run", os.path.abspath(args.exe), args.work, base) as desk:
        shutil.copy(args.minimal, os.path.join(desk.folder, MINIMAL_NAME))
        programs = {
            "ours": (desk.exe_path, FACE_TITLE, True),
            "minimal": (desk.windows_folder + "\\" + MINIMAL_NAME, MINIMAL_TITLE, False),
        }
        times = {(setting, name): [] for setting in ("cold", "warm") for name in programs}

        def round_of(setting, number):
            # Alternate which one goes first, so neither always follows the other.
            order = list(programs) if number % 2 == 0 else list(programs)[::-1]
            for name in order:
                if setting == "cold":
                    wait_for_no_server(desk)
                times[setting, name].append(start_once(desk, *programs[name]))

        start_once(desk, *programs["ours"])  # the first start of a prefix sets it up: not counted
        for number in range(args.rounds):
            round_of("cold", number)
        # A console program of the prefix, waiting on its input, keeps the server up.
        keeper = subprocess.Popen(["wine", "cmd"], env=desk.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            start_once(desk, *programs["minimal"])
            for number in range(args.rounds):
                round_of("warm", number)
        finally:
            keeper.stdin.close()
            keeper.wait(timeout=30)
    shutil.rmtree(desk.dir, ignore_errors=True)  # a prefix copy is over a gigabyte

    print(f"Start-up under Wine, {args.rounds} runs each, interleaved; seconds, median "
          f"(min-max)\n")
    print(f"{'figure':34} {'ours':>18} {'minimal':>18} {'ratio':>6}")
    for setting in ("cold", "warm"):
        for column, label in ((0, "window mapped"), (1, "mapped and shaped (ours)")):
            cells = []
            for name in programs:
                values = [run[column] for run in times[setting, name]]
                cells.append((statistics.median(values), min(values), max(values)))
            text = [f"{m:.3f} ({lo:.3f}-{hi:.3f})" for m, lo, hi in cells]
            print(f"{setting + ': ' + label:34} {text[0]:>18} {text[1]:>18} "
                  f"{cells[0][0] / cells[1][0]:6.2f}")
    print("\nminimal: a plain popup, no shape; its 'mapped and shaped' column is its mapping.")


if __name__ == "__main__":
    main()
