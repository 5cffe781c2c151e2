#!/usr/bin/env python3
"""CPU time under Wine while running: the face program against a minimal timer program.

    bench/wine_cpu.py [--seconds N] [--settle N] [--exe FILE] [--minimal FILE] [--work DIR]

Both programs run at the same time, each on its own X display with its own
Wine prefix, so the machine's drifts touch both alike. Each window sits at
(400, 300). Three stretches of --seconds each, measured on both at once:

  still    the pointer rests off the window;
  around   the pointer circles the face outside both windows, a step every
           50 ms: no mouse messages, only the eyes have to follow;
  over     the same on a small circle inside the face outline (and so inside
           the minimal program's plain rectangle): mouse messages for both.

The laps go through one xdotool per lap, so the driving itself costs little.

Figures are CPU seconds (user + system, from /proc/PID/stat) over the
stretch: the program's Windows process, the prefix's Wine server, and Wine's
other processes of the prefix (explorer, services, ...).
"""

import math
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import side_by_side  # noqa: E402
from side_by_side import rig  # noqa: E402

MINIMAL_NAME = "minimal_timer.exe"
LEFT, TOP = 400, 300
CENTRE = (LEFT + rig.FACE_W // 2, TOP + rig.FACE_H // 2)
# Clear of the window's corners (152 pixels away); well inside the face outline.
AROUND, OVER = 180, 50
STILL_AT = (150, 150)
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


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
        rig.wait_for(self.window, 60, f"the window of {name}")

    def window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{self.title}$"],
                             env=self.desk.env, capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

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


def lap_command(radius, steps=40, pause=0.05):
    command = ["xdotool"]
    for i in range(steps):
        angle = 2 * math.pi * i / steps
        x = round(CENTRE[0] + radius * math.cos(angle))
        y = round(CENTRE[1] + radius * math.sin(angle))
        command += ["mousemove", str(x), str(y), "sleep", str(pause)]
    return command


class Mover(threading.Thread):
    def __init__(self, desk, radius):
        super().__init__(daemon=True)
        self.desk, self.radius, self.stop = desk, radius, threading.Event()

    def run(self):
        while not self.stop.is_set():
            subprocess.run(lap_command(self.radius), env=self.desk.env, check=True, timeout=60)


def measure_moving(runs, radius, seconds):
    movers = [Mover(run.desk, radius) for run in runs]
    for mover in movers:
        mover.start()
    time.sleep(1)  # both laps under way
    try:
        return measure(runs, seconds)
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
        others = sum(value - (b["others"].get(pid) or 0.0)
                     for pid, value in a["others"].items() if value is not None)
        figures[run.name] = {"program": a["program"] - b["program"],
                             "server": a["server"] - b["server"], "others": others}
        figures[run.name]["program + server"] = (figures[run.name]["program"] +
                                                 figures[run.name]["server"])
    return figures, elapsed


def print_table(stretch, figures, elapsed):
    print(f"\n{stretch}: CPU seconds over {elapsed:.1f} s")
    print(f"  {'figure':<18}{'ours':>9}{'minimal':>10}{'ratio':>8}")
    for figure in ("program", "server", "program + server", "others"):
        ours, minimal = figures["ours"][figure], figures["minimal"][figure]
        ratio = f"{ours / minimal:.2f}" if minimal > 0 else "-"
        print(f"  {figure:<18}{ours:>9.2f}{minimal:>10.2f}{ratio:>8}")


def memory_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def print_memory(runs):
    """Peak and current resident memory of both programs' processes."""
    print("\nmemory of the program's process, KB")
    print(f"  {'figure':<18}{'ours':>9}{'minimal':>10}{'ratio':>8}")
    for figure, field in (("peak resident", "VmHWM"), ("resident now", "VmRSS")):
        ours, minimal = (memory_kb(run.process.pid, field) for run in runs)
        ratio = f"{ours / minimal:.2f}" if minimal else "-"
        print(f"  {figure:<18}{ours:>9}{minimal:>10}{ratio:>8}")


def main():
    args = side_by_side.arguments(
        MINIMAL_NAME, "wine_cpu", seconds={"type": float, "default": 60},
        settle={"type": float, "default": 10,
                "help": "seconds after both windows show before measuring"})
    base = side_by_side.base_prefix(args)
    exe = os.path.abspath(args.exe)
    with rig.Desktop("ours", exe, args.work, base) as ours_desk, \
            rig.Desktop("minimal", exe, args.work, base) as minimal_desk:
        ours_desk.write_ini(rig.ini_text(TOP * rig.TPP, LEFT * rig.TPP))
        shutil.copy(args.minimal, minimal_desk.unix_path(minimal_desk.folder + "\\" + MINIMAL_NAME))
        for desk in (ours_desk, minimal_desk):
            desk.xdotool("mousemove", *STILL_AT)
        runs = [Run("ours", ours_desk, ours_desk.exe_path, "Form1"),
                Run("minimal", minimal_desk, minimal_desk.folder + "\\" + MINIMAL_NAME,
                    "MinimalTimer")]
        time.sleep(args.settle)  # start-up work of the programs and of Wine's services

        print_table("pointer still", *measure(runs, args.seconds))
        print_table(f"pointer circling the face, {AROUND} pixels out",
                    *measure_moving(runs, AROUND, args.seconds))
        print_table(f"pointer circling over the face, {OVER} pixels out",
                    *measure_moving(runs, OVER, args.seconds))
        print_memory(runs)
    for desk in (ours_desk, minimal_desk):
        shutil.rmtree(desk.prefix, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
