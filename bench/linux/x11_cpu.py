#!/usr/bin/env python3
"""CPU, memory and round trips of the Linux program against minimal Xlib programs.

    bench/linux/x11_cpu.py [--rounds N] [--seconds N] [--settle N] [--replies-seconds N]
                           [--pin one|each] [--exe FILE] [--before FILE] [--bench DIR]
                           [--work DIR] [--json FILE]

Four programs run at the same time, each on its own Xvfb with no window
manager, all on one processor, so the machine's drifts touch them alike
(with --pin each, every timer program and every server on a processor of
its own, so that none waits for another and a wake-up costs what it costs
alone; the pointer's movers and the plain window share the script's): the
face program (build/x11/VorlaneSkellup, placed at (400, 300) by its settings
file); minimal_xlib_timer, whose 70 ms tick makes only one XQueryPointer;
minimal_xlib_paint, the same plus one 15 x 15 XPutImage a tick (what any
painting costs); and minimal_xlib_window, which maps a window and waits (the
floor for memory). Each round starts them afresh, the programs taking the
displays in turn, waits --settle seconds after the windows show and measures
windows/wine_cpu.py's three stretches of --seconds each on all at once: the pointer
still, circling the face outside the windows, and circling over the face.
With --before, another build of the face program (the one before a change)
runs too, on a desk of its own, so that the two builds are measured side by
side in the same rounds.

CPU figures are seconds of run time (/proc/PID/task/*/schedstat) of the
program's threads plus its X server's, summed over the rounds. Memory is
the peak resident set (VmHWM) of the program's process, the most of any round.

Round trips: afterwards one more round runs the timer programs with
count_replies preloaded, which counts libX11's _XReply calls, and gives
them per 70 ms tick over --replies-seconds with the pointer still and
moving.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import e2e_desks  # noqa: E402
from side_by_side import (AROUND, LEFT, OVER, ROOT, STILL_AT, STRETCHES, TOP,  # noqa: E402
                          cpu_seconds, measure, measure_moving, memory_kb, visible_window)

TICK = 0.070
# name -> (file in the bench build, window title); the face comes from --exe,
# and "before" from --before.
PROGRAMS = {
    "ours": (None, e2e_desks.TITLE),
    "before": (None, e2e_desks.TITLE),
    "minimal": ("minimal_xlib_timer", "MinimalXlibTimer"),
    "one put": ("minimal_xlib_paint", "MinimalXlibPaint"),
    "window": ("minimal_xlib_window", "MinimalXlibWindow"),
}
FIGURES = ("program", "server", "program + server")


class Run:
    """One program on one X server of its own."""

    def __init__(self, name, desk, path, title, extra_env=None):
        self.name, self.desk, self.title = name, desk, title
        log = open(os.path.join(desk.dir, f"{name.replace(' ', '_')}.log"), "wb")
        # Only the program gets extra_env: not the xdotool that drives its display.
        self.process = subprocess.Popen([path], env=dict(desk.env, **(extra_env or {})),
                                        stdout=log, stderr=subprocess.STDOUT)
        desk.processes.append(self.process)

    def wait_window(self):
        e2e_desks.wait_for(self.window, 30, f"the window of {self.name}")

    def window(self):
        if self.process.poll() is not None:
            raise SystemExit(f"{self.name} ended with {self.process.returncode}")
        return visible_window(self.desk, self.title)

    def sample(self):
        if self.process.poll() is not None:
            raise SystemExit(f"{self.name} ended with {self.process.returncode}")
        return {"program": cpu_seconds(self.process.pid),
                "server": cpu_seconds(self.desk.xvfb.pid)}


def start_round(args, number, names, extra_env=None):
    """Desks and runs of one round; number says which program gets which display.

    The timer programs start an equal share of a tick apart: all tick every
    70 ms from their start, so two that started together would wake
    together for the whole round, one running on the other's heels, which
    changes what a tick costs by tens of percent from round to round."""
    desks = [e2e_desks.X11Desk(f"round{number}-{letter}", args.exe, args.work)
             for letter in "abcde"[:len(names)]]
    # Apart by an equal share of the tick.
    gap = TICK / len([name for name in names if name != "window"])
    for desk in desks:
        desk.xdotool("mousemove", *STILL_AT)
    runs = []
    started = time.monotonic()
    for i, name in enumerate(names):
        desk = desks[(i + number) % len(desks)]
        leaf, title = PROGRAMS[name]
        if leaf is None:
            desk.write_ini(e2e_desks.ini_text(TOP * e2e_desks.TPP, LEFT * e2e_desks.TPP))
            if name == "before":
                shutil.copy(args.before, desk.program_file)
            path = desk.program_file
        else:
            path = os.path.join(args.bench, leaf)
        env = extra_env(name) if extra_env else None
        time.sleep(max(0.0, started + i * gap - time.monotonic()))
        runs.append(Run(name, desk, path, title, env))
    for run in runs:
        run.wait_window()
    return desks, runs


def pin(pid, cpu):
    """Every thread of the process on that processor."""
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setaffinity(int(task), {cpu})
        except OSError:
            continue  # the thread ended meanwhile


def pin_each(runs, cpus, number):
    """Each timed program and its server on a processor of its own; round
    number says which program gets which pair, as processors differ too."""
    pairs = list(zip(cpus[0::2], cpus[1::2]))
    for i, run in enumerate(runs):
        program_cpu, server_cpu = pairs[(i + number) % len(pairs)]
        pin(run.process.pid, program_cpu)
        pin(run.desk.xvfb.pid, server_cpu)


def close_round(desks):
    for desk in desks:
        desk.close()
        shutil.rmtree(desk.dir, ignore_errors=True)


def cpu_round(args, number):
    desks, runs = start_round(args, number, args.names)
    timed = runs[:-1]  # the window program has no timer
    try:
        if args.pin == "each":
            pin_each(timed, args.cpus, number)
        time.sleep(args.settle)
        results = {STRETCHES[0]: measure(timed, args.seconds)}
        if not args.still_only:
            results[STRETCHES[1]] = measure_moving(timed, AROUND, args.seconds)
            results[STRETCHES[2]] = measure_moving(timed, OVER, args.seconds)
        peaks = {run.name: memory_kb(run.process.pid, "VmHWM") for run in runs}
    finally:
        close_round(desks)
    return results, peaks


def read_count(path):
    try:
        with open(path, "rb") as f:
            return int.from_bytes(f.read(8), "little")
    except FileNotFoundError:
        return 0


def replies_round(args, number):
    """{stretch: {run name: round trips per tick}}."""
    library = os.path.join(args.bench, "libcount_replies.so")
    counts = {name: os.path.join(args.work, f"replies-{name.replace(' ', '_')}")
              for name in args.names}
    for path in counts.values():
        if os.path.exists(path):
            os.unlink(path)

    def extra_env(name):
        return {"LD_PRELOAD": library, "COUNT_REPLIES_FILE": counts[name]}

    names = args.names[:-1]
    desks, runs = start_round(args, number, names, extra_env)
    if args.pin == "each":
        pin_each(runs, args.cpus, number)

    def take(runs, seconds):
        before = {run.name: read_count(counts[run.name]) for run in runs}
        started = time.monotonic()
        time.sleep(seconds)
        after = {run.name: read_count(counts[run.name]) for run in runs}
        ticks = (time.monotonic() - started) / TICK
        return {run.name: (after[run.name] - before[run.name]) / ticks for run in runs}

    try:
        time.sleep(args.settle)
        seconds = args.replies_seconds
        return {"pointer still": take(runs, seconds),
                "pointer circling the face": measure_moving(runs, AROUND, seconds, take),
                "pointer circling over the face": measure_moving(runs, OVER, seconds, take)}
    finally:
        close_round(desks)


def spread(rounds, name, floor, figure):
    """The lowest and highest ratio of single rounds."""
    singles = [f[name][figure] / f[floor][figure] for f, _ in rounds if f[floor][figure] > 0]
    return f"{min(singles):.2f}-{max(singles):.2f}" if singles else "-"


def print_cpu(stretch, rounds, names):
    """Each face program against the minimal program and against one put, with
    the single rounds' range of each ratio."""
    elapsed = sum(e for _, e in rounds)
    faces = [name for name in names if PROGRAMS[name][0] is None]
    print(f"\n{stretch}: CPU seconds over {elapsed:.1f} s, {len(rounds)} rounds")
    print(f"  {'figure':<18}{'program':<8}{'CPU':>9}{'/ minimal':>11}   {'range':<11}"
          f"{'/ one put':>10}   {'range':<11}")
    for figure in FIGURES:
        total = {name: sum(f[name][figure] for f, _ in rounds) for name in names}
        for name in faces + ["minimal", "one put"]:
            print(f"  {figure:<18}{name:<8}{total[name]:>9.3f}"
                  f"{total[name] / total['minimal']:>11.2f}   "
                  f"{spread(rounds, name, 'minimal', figure):<11}"
                  f"{total[name] / total['one put']:>10.2f}   "
                  f"{spread(rounds, name, 'one put', figure):<11}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=40, help="per stretch and round")
    parser.add_argument("--settle", type=float, default=5,
                        help="seconds after the windows show before measuring")
    parser.add_argument("--replies-seconds", type=float, default=20,
                        help="per stretch of the round-trip count; 0: none")
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/x11/VorlaneSkellup"))
    parser.add_argument("--before", help="another build of the face program, measured "
                        "beside --exe in the same rounds")
    parser.add_argument("--bench", default=os.path.join(ROOT, "build/bench/bench"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build/bench/x11_cpu"))
    parser.add_argument("--still-only", action="store_true",
                        help="only the stretch with the pointer still")
    parser.add_argument("--pin", choices=("one", "each"), default="one",
                        help="all on one processor, or each timer program and each server "
                             "on one of its own")
    parser.add_argument("--json", help="writes the figures to this file too")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    args.names = [name for name in PROGRAMS if name != "before" or args.before]
    for path in [args.exe] + ([args.before] if args.before else []) + [
            os.path.join(args.bench, leaf) for leaf, _ in PROGRAMS.values() if leaf]:
        if not os.path.exists(path):
            parser.error(f"{path} is missing: build the x11 and bench presets first")
    os.makedirs(args.work, exist_ok=True)
    # One processor for all: the last one this process may use; with --pin
    # each, the ones before it for the timer programs and their servers.
    allowed = sorted(os.sched_getaffinity(0))
    if args.pin == "each":
        needed = 2 * (len(args.names) - 1) + 1
        if len(allowed) < needed:
            parser.error(f"--pin each needs {needed} processors")
        args.cpus = allowed[-needed:-1]
    os.sched_setaffinity(0, {allowed[-1]})

    results, peaks = [], []
    for number in range(args.rounds):
        figures, peak = cpu_round(args, number)
        results.append(figures)
        peaks.append(peak)
        print(f"round {number + 1} of {args.rounds} done", file=sys.stderr, flush=True)
    replies = replies_round(args, args.rounds) if args.replies_seconds > 0 else {}

    out = {"cpu": {}, "memory": {}, "replies": replies}
    for stretch in STRETCHES[:1] if args.still_only else STRETCHES:
        rounds = [r[stretch] for r in results]
        print_cpu(stretch, rounds, args.names[:-1])
        out["cpu"][stretch] = {name: sum(f[name]["program + server"] for f, _ in rounds)
                               for name in args.names[:-1]}
    out["memory"] = {name: max(p[name] for p in peaks) for name in args.names}
    print("\npeak resident memory (VmHWM) of the program's process, KB, the most of any round")
    print(f"  {'ours':>9}{'window':>10}{'ratio':>8}   (timer {out['memory']['minimal']}, "
          f"one put {out['memory']['one put']})")
    print(f"  {out['memory']['ours']:>9}{out['memory']['window']:>10}"
          f"{out['memory']['ours'] / out['memory']['window']:>8.2f}")
    if replies:
        print("\nround trips to the X server per 70 ms tick (libX11's _XReply calls)")
        print(f"  {'stretch':<34}{'ours':>8}{'minimal':>9}{'one put':>9}")
        for stretch, per_tick in replies.items():
            print(f"  {stretch:<34}{per_tick['ours']:>8.3f}{per_tick['minimal']:>9.3f}"
                  f"{per_tick['one put']:>9.3f}")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(out, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
