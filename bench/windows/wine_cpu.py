#!/usr/bin/env python3
"""CPU time under Wine while running: the face program against a minimal timer program.

    bench/windows/wine_cpu.py [--rounds N] [--seconds N] [--settle N] [--exe FILE]
                              [--minimal FILE] [--work DIR]

Three programs run at the same time, each on its own X display with its own
Wine prefix, so the machine's drifts touch them alike: the face program; the
minimal program (minimal_timer.cpp), whose tick makes only the two queries;
and, for reference, the minimal program plus one small copy to its window
each tick (minimal_timer.cpp built as minimal_paint.exe): what any painting
costs under Wine. Each window sits at (400, 300). They all share one
processor, so that none gets a faster or less busy one. Each round starts
them afresh, the programs taking the displays and prefixes in turn, waits
until Wine's start-up work is over (its server saves the registry about 30 s
after starting) and measures three stretches of --seconds each on all at once.
Before that, a program whose ticks land within 8 ms of another's starts
again: 70 ms timers that wake together stay together, one running on the
other's heels for the whole round, and single rounds differed by up to 20 %.
The stretches:

  still    the pointer rests off the window;
  around   the pointer circles the face outside the windows, a step every
           50 ms: no mouse messages, only the eyes have to follow;
  over     the same on a small circle inside the face outline (and so inside
           the others' plain rectangles): mouse messages for all.

The laps go through one xdotool per lap, so the driving itself costs little.

Figures are CPU seconds (run time on a processor, from /proc), summed over
the rounds: the program's Windows process, the prefix's Wine server, and
Wine's other processes of the prefix (explorer, services, ...). Single
stretches differ by several hundredths even between two copies of one
program, hence the rounds; the range column gives the lowest and highest
ratio of single rounds.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import e2e_desks  # noqa: E402
import side_by_side  # noqa: E402
from side_by_side import (AROUND, LEFT, OVER, STILL_AT, STRETCHES, TOP, cpu_seconds,  # noqa: E402
                          measure, measure_moving, memory_kb, visible_window)

MINIMAL_NAME = "minimal_timer.exe"
PAINT_NAME = "minimal_paint.exe"
TICK = 0.070  # the timers' period
SPREAD = 0.008  # the least time between two programs' ticks


def wakes(pid):
    """How many times the process's threads have been put on a processor."""
    total = 0
    for thread in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{thread}/schedstat") as f:
                total += int(f.read().split()[2])
        except (OSError, IndexError, ValueError):
            continue
    return total


def tick_phase(pid, span=0.6, slot=0.002):
    """Where in a 70 ms period of the monotonic clock the process wakes: the
    start of the 2 ms slot that most of its wakes over span seconds fell in."""
    counts = {}
    last = wakes(pid)
    end = time.monotonic() + span
    while time.monotonic() < end:
        now = wakes(pid)
        if now != last:
            key = int((time.monotonic() % TICK) / slot)
            counts[key] = counts.get(key, 0) + 1
            last = now
        time.sleep(0.0003)
    return max(counts, key=counts.get) * slot if counts else None


def too_close(phases, gap):
    """The index of a phase within gap of an earlier one, or None."""
    for i, a in enumerate(phases):
        for b in phases[:i]:
            if a is None or b is None or min(abs(a - b), TICK - abs(a - b)) < gap:
                return i
    return None


def spread_ticks(runs, restart, gap, tries=12):
    """Starts programs again (runs[i] = restart(i)) until no two tick within
    gap seconds of each other. Timers of one period that wake together stay
    together, the later running on the other's heels for the whole round:
    single rounds then differ by tens of percent."""
    for _ in range(tries):
        phases = [tick_phase(run.process.pid) for run in runs]
        late = too_close(phases, gap)
        if late is None:
            print(f"  ticks at {', '.join(f'{p * 1000:.0f}' for p in phases)} ms of 70",
                  file=sys.stderr, flush=True)
            return
        runs[late] = restart(late)
    raise SystemExit(f"no start put the programs' ticks {gap * 1000:g} ms apart")


def prefix_processes(prefix):
    """pid -> name of every process started with WINEPREFIX=prefix."""
    marker = b"WINEPREFIX=" + prefix.encode() + b"\0"
    found = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if marker not in f.read() + b"\0":
                    continue
            with open(f"/proc/{pid}/comm") as f:
                found[int(pid)] = f.read().strip()
        except OSError:
            continue
    return found


class Run:
    """One program on one desktop."""

    def __init__(self, name, desk, path, title):
        self.name, self.desk, self.path, self.title = name, desk, path, title
        self.process = desk.start(path)
        try:
            e2e_desks.wait_for(self.window, 60, f"the window of {name}")
        except e2e_desks.CaseFailed:
            raise SystemExit(f"{name}: no window within 60 s (wine's exit code: "
                             f"{self.process.poll()}); {self.state()}") from None

    def state(self):
        """What the prefix's processes and the display hold, for a failure."""
        processes = []
        for pid, name in sorted(prefix_processes(self.desk.prefix).items()):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    processes.append(f"{name}({pid}) {f.read().rsplit(')', 1)[1].split()[0]}")
            except OSError:
                continue
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.desk.env,
                              capture_output=True, text=True).stdout
        return f"processes: {', '.join(processes)}; windows of the display:\n{tree}"

    def window(self):
        return visible_window(self.desk, self.title)

    def sample(self):
        """{figure: CPU seconds so far}; other processes by pid."""
        if self.process.poll() is not None:
            raise SystemExit(f"{self.name} ended with {self.process.returncode}")
        processes = prefix_processes(self.desk.prefix)
        server = [pid for pid, name in processes.items() if name.startswith("wineserver")]
        if len(server) != 1:
            raise SystemExit(f"{self.name}: Wine servers of the prefix: {server}")
        others = {pid: cpu_seconds(pid) for pid in processes
                  if pid not in (self.process.pid, server[0])}
        return {"program": cpu_seconds(self.process.pid), "server": cpu_seconds(server[0]),
                "others": others}


FIGURES = ("program", "server", "program + server", "others")


def print_table(stretch, rounds):
    """rounds: a list of ({run name: {figure: seconds}}, elapsed) for one stretch."""
    elapsed = sum(e for _, e in rounds)
    print(f"\n{stretch}: CPU seconds over {elapsed:.1f} s, {len(rounds)} rounds")
    print(f"  {'figure':<18}{'ours':>9}{'minimal':>10}{'ratio':>8}   {'range':<11}"
          f"{'one copy':>9}{'ratio':>8}")

    def ratio(name, figure):
        total = sum(f[name][figure] for f, _ in rounds)
        minimal = sum(f["minimal"][figure] for f, _ in rounds)
        singles = [f[name][figure] / f["minimal"][figure] for f, _ in rounds
                   if f["minimal"][figure] > 0]
        return (total, f"{total / minimal:.2f}" if minimal > 0 else "-",
                f"{min(singles):.2f}-{max(singles):.2f}" if singles else "-")

    for figure in FIGURES:
        ours, ours_ratio, spread = ratio("ours", figure)
        minimal = sum(f["minimal"][figure] for f, _ in rounds)
        paint, paint_ratio, _ = ratio("one copy", figure)
        print(f"  {figure:<18}{ours:>9.3f}{minimal:>10.3f}{ours_ratio:>8}   {spread:<11}"
              f"{paint:>9.3f}{paint_ratio:>8}")


def memory(runs):
    """{figure: (ours, minimal)}: peak and current resident memory, KB."""
    return {figure: tuple(memory_kb(run.process.pid, field) for run in runs[:2])
            for figure, field in (("peak resident", "VmHWM"), ("resident now", "VmRSS"))}


def print_memory(rounds):
    """The largest figures of any round."""
    print("\nmemory of the program's process, KB, the most of any round")
    print(f"  {'figure':<18}{'ours':>9}{'minimal':>10}{'ratio':>8}")
    for figure in rounds[0]:
        ours = max(r[figure][0] for r in rounds)
        minimal = max(r[figure][1] for r in rounds)
        ratio = f"{ours / minimal:.2f}" if minimal else "-"
        print(f"  {figure:<18}{ours:>9}{minimal:>10}{ratio:>8}")


def one_round(args, base, number):
    """{stretch: (figures, elapsed)} and the memory figures of one round; its
    number says which program gets which desktop."""
    exe = os.path.abspath(args.exe)
    paint = os.path.join(os.path.dirname(os.path.abspath(args.minimal)), PAINT_NAME)
    desks = [e2e_desks.WineDesk(f"round{number}-{name}", exe, args.work, base)
             for name in "abc"]
    try:
        ours_desk, minimal_desk, paint_desk = (desks[(i + number) % 3] for i in range(3))
        ours_desk.write_ini(e2e_desks.ini_text(TOP * e2e_desks.TPP, LEFT * e2e_desks.TPP))
        for desk, program in ((minimal_desk, args.minimal), (paint_desk, paint)):
            shutil.copy(program, os.path.join(desk.folder, os.path.basename(program)))
        for desk in desks:
            desk.xdotool("mousemove", *STILL_AT)
        programs = [("ours", ours_desk, ours_desk.exe_path, "Form1"),
                    ("minimal", minimal_desk,
                     minimal_desk.windows_folder + "\\" + MINIMAL_NAME, "MinimalTimer"),
                    ("one copy", paint_desk, paint_desk.windows_folder + "\\" + PAINT_NAME,
                     "MinimalPaint")]
        runs = [Run(*program) for program in programs]

        def restart(i):
            old = runs[i]
            old.process.kill()
            old.process.wait()
            e2e_desks.wait_for(lambda: not old.window(), 30, f"the window of {old.name} to go")
            return Run(*programs[i])

        spread_ticks(runs, restart, SPREAD)
        time.sleep(args.settle)
        results = {STRETCHES[0]: measure(runs, args.seconds),
                   STRETCHES[1]: measure_moving(runs, AROUND, args.seconds),
                   STRETCHES[2]: measure_moving(runs, OVER, args.seconds)}
        used = memory(runs)
    finally:
        for desk in desks:
            desk.close()
        # A new prefix may get the old one's inode, and with it the old
        # server's socket: the next round starts only once every old server
        # has gone.
        for desk in desks:
            e2e_desks.wait_for(lambda: not prefix_processes(desk.prefix), 30,
                               f"the processes of {desk.prefix} to end")
            shutil.rmtree(desk.prefix, ignore_errors=True)
    return results, used


def main():
    args = side_by_side.arguments(
        MINIMAL_NAME, "wine_cpu", rounds={"type": int, "default": 3},
        seconds={"type": float, "default": 40, "help": "per stretch and round"},
        settle={"type": float, "default": 40,
                "help": "seconds after the windows show before measuring"})
    # One processor for all: the last one this process may use.
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})
    base = side_by_side.base_prefix(args)
    results, used = [], []
    for number in range(args.rounds):
        figures, peaks = one_round(args, base, number)
        results.append(figures)
        used.append(peaks)
        print(f"round {number + 1} of {args.rounds} done", file=sys.stderr, flush=True)
    for stretch in STRETCHES:
        print_table(stretch, [r[stretch] for r in results])
    print_memory(used)
    return 0


if __name__ == "__main__":
    sys.exit(main())
