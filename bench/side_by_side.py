"""What the benchmarks share: where the programs are, the arguments and base
Wine prefix of the Wine benchmarks, and the measuring both the Wine and the
Linux CPU benchmarks do: CPU and memory from /proc, and the pointer driven
round the face by xdotool."""

import argparse
import math
import os
import subprocess
import threading
import time

import e2e_desks

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LEFT, TOP = 400, 300
CENTRE = (LEFT + e2e_desks.FACE_W // 2, TOP + e2e_desks.FACE_H // 2)
# Clear of the window's corners (152 pixels away); well inside the face outline.
AROUND, OVER = 180, 50
STILL_AT = (150, 150)


def cpu_seconds(pid):
    """CPU time of the process's threads so far, to the nanosecond: the
    scheduler's run time of each thread (/proc/PID/task/TID/schedstat), where
    /proc/PID/stat counts only whole clock ticks of 10 ms."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return None
    total = 0
    for task in tasks:
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            continue  # the thread ended meanwhile
    return total / 1e9


def lap_command(radius, steps=40, pause=0.05):
    command = ["xdotool"]
    for i in range(steps):
        angle = 2 * math.pi * i / steps
        x = round(CENTRE[0] + radius * math.cos(angle))
        y = round(CENTRE[1] + radius * math.sin(angle))
        command += ["mousemove", str(x), str(y), "sleep", str(pause)]
    return command


def visible_window(desk, title):
    """The id of a shown window titled so on the desk's display, or None."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         env=desk.env, capture_output=True, text=True).stdout.split()
    return int(out[0]) if out else None


class Mover(threading.Thread):
    def __init__(self, desk, radius):
        super().__init__(daemon=True)
        self.desk, self.radius, self.stop = desk, radius, threading.Event()

    def run(self):
        while not self.stop.is_set():
            subprocess.run(lap_command(self.radius), env=self.desk.env, check=True, timeout=60)


def measure_moving(runs, radius, seconds, take=None):
    """take(runs, seconds), measure() unless given, while the pointer circles the
    face on every display."""
    movers = [Mover(run.desk, radius) for run in runs]
    for mover in movers:
        mover.start()
    time.sleep(1)  # the laps under way
    try:
        return (take or measure)(runs, seconds)
    finally:
        for mover in movers:
            mover.stop.set()
        for mover in movers:
            mover.join()


def measure(runs, seconds):
    """{run name: {figure: CPU seconds over the stretch}} and the stretch's length."""
    before = {run.name: run.sample() for run in runs}
    started = time.monotonic()
    time.sleep(seconds)
    after = {run.name: run.sample() for run in runs}
    elapsed = time.monotonic() - started
    figures = {}
    for run in runs:
        b, a = before[run.name], after[run.name]
        f = {}
        for figure, value in a.items():
            if isinstance(value, dict):  # per process, any of them gone or new
                f[figure] = sum(v - (b[figure].get(pid) or 0.0)
                                for pid, v in value.items() if v is not None)
            else:
                f[figure] = value - b[figure]
        f["program + server"] = f["program"] + f["server"]
        figures[run.name] = f
    return figures, elapsed


STRETCHES = ("pointer still", f"pointer circling the face, {AROUND} pixels out",
             f"pointer circling over the face, {OVER} pixels out")


def memory_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def arguments(minimal_name, work_leaf, **extra):
    """Parses --exe, --minimal and --work, plus the options in extra
    (name -> add_argument keywords); the programs must have been built."""
    parser = argparse.ArgumentParser()
    for name, keywords in extra.items():
        parser.add_argument("--" + name, **keywords)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/windows/VorlaneSkellup.exe"))
    parser.add_argument("--minimal", default=os.path.join(ROOT, "build/windows/bench", minimal_name))
    parser.add_argument("--work", default=os.path.join(ROOT, "build/windows/bench", work_leaf))
    args = parser.parse_args()
    for path in (args.exe, args.minimal):
        if not os.path.exists(path):
            parser.error(f"{path} is missing: build the windows preset first")
    return args


def base_prefix(args):
    base = os.path.join(args.work, "base-prefix")
    e2e_desks.make_base_prefix(base)
    return base
