#!/usr/bin/env python3
"""Start-up of the Linux program against a minimal Xlib window.

    bench/linux/x11_start.py [--rounds N] [--exe FILE] [--bench DIR] [--work DIR] [--json FILE]

Measures the time from the exec of a program to its window coming up on an
Xvfb: the face program (build/x11/VorlaneSkellup, with no settings file, so
it also asks RandR for the screen's width, as at a first start) against
minimal_xlib_window, which maps a plain window and waits. map_observer
starts each program and listens for MapNotify on the root: the window itself
without a window manager, openbox's frame around it under openbox. The face
sets its shape before it maps, so its window is shaped when it shows. The
two programs take turns, whichever went first last time going second, for
--rounds starts each on each display; figures are medians.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import e2e_desks  # noqa: E402
from side_by_side import ROOT  # noqa: E402

SETTINGS = (("no window manager", None), ("openbox", "openbox"))


def start_once(desk, observer, path):
    out = subprocess.run([observer, path], env=desk.env, capture_output=True, text=True,
                         timeout=60)
    if out.returncode != 0:
        raise SystemExit(f"{path}: {out.stderr.strip()}")
    return float(out.stdout)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=40, help="starts of each program")
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/x11/VorlaneSkellup"))
    parser.add_argument("--bench", default=os.path.join(ROOT, "build/bench/bench"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build/bench/x11_start"))
    parser.add_argument("--json", help="writes the figures to this file too")
    args = parser.parse_args()
    observer = os.path.join(args.bench, "map_observer")
    minimal = os.path.join(args.bench, "minimal_xlib_window")
    for path in (args.exe, observer, minimal):
        if not os.path.exists(path):
            parser.error(f"{path} is missing: build the x11 and bench presets first")
    os.makedirs(args.work, exist_ok=True)

    medians = {}
    print(f"Start to window mapped, {args.rounds} starts each, interleaved; "
          f"milliseconds, median (min-max)\n")
    print(f"{'setting':20} {'ours':>20} {'minimal':>20} {'ratio':>6}")
    for setting, window_manager in SETTINGS:
        with e2e_desks.X11Desk(setting.replace(" ", "-"), os.path.abspath(args.exe), args.work,
                               window_manager=window_manager) as desk:
            programs = {"ours": desk.program_file, "minimal": minimal}
            for path in programs.values():
                start_once(desk, observer, path)  # the page cache and the server warmed
            times = {name: [] for name in programs}
            for number in range(args.rounds):
                order = list(programs) if number % 2 == 0 else list(programs)[::-1]
                for name in order:
                    times[name].append(start_once(desk, observer, programs[name]))
        shutil.rmtree(desk.dir, ignore_errors=True)
        cells = {name: (statistics.median(v), min(v), max(v)) for name, v in times.items()}
        medians[setting] = {name: cell[0] for name, cell in cells.items()}
        text = {name: f"{m * 1000:.2f} ({lo * 1000:.2f}-{hi * 1000:.2f})"
                for name, (m, lo, hi) in cells.items()}
        print(f"{setting:20} {text['ours']:>20} {text['minimal']:>20} "
              f"{cells['ours'][0] / cells['minimal'][0]:6.2f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(medians, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
