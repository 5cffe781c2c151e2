#!/usr/bin/env python3
"""CPU under Wine with the pointer still, for programs named on the command line.

    bench/windows/wine_idle.py [--rounds N] [--seconds N] [--settle N] [--pin all|server|none]
                               [--in-turn] [--work DIR] [NAME=FILE[@TITLE] ...]

What windows/wine_cpu.py measures for its first stretch, for any set of programs and
set-ups, to see what a figure depends on. Each program runs on its own X
display with its own Wine prefix; the face program is placed at (400, 300)
by its settings file. By default they run side by side, taking the displays
in turn from round to round; with --in-turn one after another, each on its
own. --pin all puts every process on one processor (as wine_cpu.py does),
server only the prefixes' Wine servers, none nothing.

For each program: CPU seconds of its Windows process, of the prefix's Wine
server, and of the prefix's other processes (explorer, services, ...), over
--seconds a round after --settle seconds, summed over the rounds, and in
seconds a minute; ratios are against the program named "minimal".

The programs default to the face program (ours), minimal_timer.exe
(minimal), and minimal_timer.exe built as minimal_face_style.exe (a topmost
tool window titled Form1, as the face window is).
"""

import argparse
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import e2e_desks  # noqa: E402
from side_by_side import LEFT, ROOT, STILL_AT, TOP  # noqa: E402
from side_by_side import measure as measure_stretch  # noqa: E402
from wine_cpu import Run, prefix_processes, spread_ticks  # noqa: E402

BENCH = os.path.join(ROOT, "build/windows/bench")
DEFAULT_PROGRAMS = [
    "ours=" + os.path.join(ROOT, "build/windows/VorlaneSkellup.exe") + "@Form1",
    "minimal=" + os.path.join(BENCH, "minimal_timer.exe") + "@MinimalTimer",
    "face style=" + os.path.join(BENCH, "minimal_face_style.exe") + "@Form1",
]
FIGURES = ("program", "server", "others", "program + server", "whole prefix")


def parse_program(text):
    name, rest = text.split("=", 1)
    path, _, title = rest.partition("@")
    return name, os.path.abspath(path), title or "Form1"


def start(args, base, name, path, title, leaf):
    """Starts a program on a desk of its own; those named ours... are builds
    of the face program, installed and placed as the rig does."""
    face = name.startswith("ours")
    desk = e2e_desks.WineDesk(leaf, path if face else args.face, args.work, base)
    desk.xdotool("mousemove", *STILL_AT)
    if face:
        desk.write_ini(e2e_desks.ini_text(TOP * e2e_desks.TPP, LEFT * e2e_desks.TPP))
        return Run(name, desk, desk.exe_path, title)
    shutil.copy(path, os.path.join(desk.folder, os.path.basename(path)))
    return Run(name, desk, desk.windows_folder + "\\" + os.path.basename(path), title)


def pin_servers(runs, cpu):
    for run in runs:
        for pid, comm in prefix_processes(run.desk.prefix).items():
            if comm.startswith("wineserver"):
                for thread in os.listdir(f"/proc/{pid}/task"):
                    os.sched_setaffinity(int(thread), {cpu})


def close(runs):
    for run in runs:
        run.desk.close()
    for run in runs:
        e2e_desks.wait_for(lambda: not prefix_processes(run.desk.prefix), 30,
                           f"the processes of {run.desk.prefix} to end")
        shutil.rmtree(run.desk.dir, ignore_errors=True)


def measure(runs, seconds):
    """{name: {figure: CPU seconds}} over one stretch, and its length."""
    figures, elapsed = measure_stretch(runs, seconds)
    for f in figures.values():
        f["whole prefix"] = f["program + server"] + f["others"]
    return figures, elapsed


def side_by_side(args, base, programs, number, cpu):
    order = programs[number % len(programs):] + programs[:number % len(programs)]
    runs = []
    try:
        for i, (name, path, title) in enumerate(order):
            runs.append(start(args, base, name, path, title, f"round{number}-{'abcdefgh'[i]}"))
        if args.spread:
            def restart(i):
                name, path, title = order[i]
                close([runs[i]])
                return start(args, base, name, path, title, f"round{number}-{'abcdefgh'[i]}")
            spread_ticks(runs, restart, args.spread / 1000)
        if args.pin == "server":
            pin_servers(runs, cpu)
        time.sleep(args.settle)
        return measure(runs, args.seconds)
    finally:
        close(runs)


def in_turn(args, base, programs, number, cpu):
    figures, elapsed = {}, 0.0
    order = programs if number % 2 == 0 else programs[::-1]
    for name, path, title in order:
        run = start(args, base, name, path, title, f"round{number}-{name.replace(' ', '_')}")
        try:
            if args.pin == "server":
                pin_servers([run], cpu)
            time.sleep(args.settle)
            one, elapsed = measure([run], args.seconds)
            figures.update(one)
        finally:
            close([run])
    return figures, elapsed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("programs", nargs="*", metavar="NAME=FILE[@TITLE]")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=40, help="per round")
    parser.add_argument("--settle", type=float, default=40,
                        help="seconds after the windows show before measuring")
    parser.add_argument("--pin", choices=("all", "server", "none"), default="all")
    parser.add_argument("--in-turn", action="store_true", help="one program at a time")
    parser.add_argument("--spread", type=float, default=0, metavar="MS",
                        help="side by side: start programs again until their ticks are "
                        "at least MS milliseconds apart")
    parser.add_argument("--face", default=os.path.join(ROOT, "build/windows/VorlaneSkellup.exe"),
                        help="installed in every prefix, as the rig does")
    parser.add_argument("--work", default=os.path.join(BENCH, "wine_idle"))
    args = parser.parse_args()
    programs = [parse_program(p) for p in (args.programs or DEFAULT_PROGRAMS)]
    for _, path, _ in programs:
        if not os.path.exists(path):
            parser.error(f"{path} is missing: build the windows preset first")
    if "minimal" not in [name for name, _, _ in programs]:
        parser.error("one program must be named minimal")
    cpu = max(os.sched_getaffinity(0))
    if args.pin == "all":
        os.sched_setaffinity(0, {cpu})
    base = os.path.join(args.work, "base-prefix")
    e2e_desks.make_base_prefix(base)

    rounds = []
    for number in range(args.rounds):
        take = in_turn if args.in_turn else side_by_side
        rounds.append(take(args, base, programs, number, cpu))
        print(f"round {number + 1} of {args.rounds} done", file=sys.stderr, flush=True)

    elapsed = sum(e for _, e in rounds)
    print(f"pointer still, pin {args.pin}, {'in turn' if args.in_turn else 'side by side'}, "
          f"settle {args.settle:g} s: CPU seconds over {elapsed:.1f} s, {len(rounds)} rounds")
    names = [name for name, _, _ in programs]
    print(f"  {'figure':<18}" + "".join(f"{n:>12}" for n in names) + "   (s a minute)")
    for figure in FIGURES:
        totals = {n: sum(f[n][figure] for f, _ in rounds) for n in names}
        print(f"  {figure:<18}" + "".join(f"{totals[n]:>12.3f}" for n in names) +
              "   " + " ".join(f"{totals[n] * 60 / elapsed:.3f}" for n in names))
    for figure in ("program + server", "whole prefix"):
        print(f"\n  ratio to minimal, {figure}: all rounds, then each round")
        minimal = sum(f["minimal"][figure] for f, _ in rounds)
        for n in names:
            total = sum(f[n][figure] for f, _ in rounds)
            singles = " ".join(f"{f[n][figure] / f['minimal'][figure]:.2f}" for f, _ in rounds)
            print(f"    {n:<14}{total / minimal:>6.2f}   {singles}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
