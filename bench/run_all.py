#!/usr/bin/env python3
"""Runs every benchmark and prints one table: figure, ours, floor, ratio.

Each figure is measured side by side with its floor in the same run, so the
noise of a shared machine cancels out: the native tick and shaping with
Google Benchmark against a plain pixel loop, the peak memory of reading
and saving a big settings file against its size, CPU and memory under Wine
against a minimal program with the same 70 ms timer, start-up under Wine
against a minimal window, and the executable's size against that minimal
window's. Then the Linux program against minimal Xlib programs: CPU against
one whose tick makes only the XQueryPointer (pointer still) or also one
small XPutImage (pointer moving), memory, size and start-up against a plain
window, and the round trips to the X server a tick, counted.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
NATIVE = os.path.join(ROOT, "build/bench/bench/face_bench")
EXE = os.path.join(ROOT, "build/windows/VorlaneSkellup.exe")
MINIMAL_WINDOW = os.path.join(ROOT, "build/windows/bench/minimal_window.exe")
X11_EXE = os.path.join(ROOT, "build/x11/VorlaneSkellup")
SETTINGS_MEMORY = os.path.join(ROOT, "build/bench/bench/settings_memory")
MINIMAL_XLIB_WINDOW = os.path.join(ROOT, "build/bench/bench/minimal_xlib_window")


def native():
    out = subprocess.run([NATIVE, "--benchmark_format=json", "--benchmark_repetitions=5",
                          "--benchmark_report_aggregates_only=true"],
                         capture_output=True, text=True, check=True).stdout
    medians = {b["run_name"]: b for b in json.loads(out)["benchmarks"]
               if b.get("aggregate_name") == "median"}
    moving, still = medians["BM_EyeTrackerTick/moving:1"], medians["BM_EyeTrackerTick/moving:0"]
    trim, floor = medians["BM_TrimFace"], medians["BM_PixelLoopFloor"]
    return [("tick, native, pointer moving (µs)", moving["cpu_time"] / 1000, None),
            ("tick, native, pointer still (µs)", still["cpu_time"] / 1000, None),
            ("shaping the face, native (µs)", trim["cpu_time"], floor["cpu_time"])]


def settings_memory(mebibytes):
    """Peak memory of reading and saving a settings file of that size, set
    against its size (the aim: at most twice it, and a few MB), and the disk
    a sparse one takes after a save, set against what it took before."""
    with tempfile.TemporaryDirectory(dir=os.path.join(ROOT, "build/bench")) as folder:
        out = subprocess.run([SETTINGS_MEMORY, folder, str(mebibytes)], capture_output=True,
                             text=True, check=True).stdout
    figures = json.loads(out)
    dense, sparse = figures["dense"][str(mebibytes)], figures["sparse"][str(mebibytes)]
    return [(f"settings file of {mebibytes} MiB: peak memory reading (KB)", dense["read"],
             dense["size"]),
            ("  the same, saving as a double-click does (KB)", dense["save"], dense["size"]),
            ("  sparse: peak memory saving (KB)", sparse["save"], sparse["size"]),
            ("  sparse: disk it takes after the save (KB)", sparse["allocated after"],
             sparse["allocated before"])]


def run_script(name, *args):
    """Runs bench/NAME (e.g. windows/wine_cpu.py) and returns what it printed."""
    out = subprocess.run([sys.executable, os.path.join(ROOT, "bench", name), *args],
                         capture_output=True, text=True)
    print(out.stdout, end="")
    if out.returncode != 0:
        print(out.stderr, end="")
        raise SystemExit(f"{name} failed")
    return out.stdout


def wine_cpu(seconds, rounds):
    out = run_script("windows/wine_cpu.py", "--seconds", str(seconds), "--rounds", str(rounds))
    rows = []
    for block in out.split("\n\n"):
        title = block.strip().splitlines()[0] if block.strip() else ""
        for line in block.splitlines():
            m = re.match(r"\s+program \+ server\s+([\d.]+)\s+([\d.]+)\s+\S+\s+\S+\s+([\d.]+)",
                         line)
            if m:
                stretch = title.split(":")[0]
                rows.append((f"CPU s over {seconds * rounds:g} s, {stretch}", float(m[1]),
                             float(m[2])))
                rows.append(("  reference: one copy to the window a tick", float(m[3]),
                             float(m[2])))
            m = re.match(r"\s+peak resident\s+(\d+)\s+(\d+)", line)
            if m:
                rows.append(("peak memory under Wine (KB)", int(m[1]), int(m[2])))
    return rows


def wine_start(rounds):
    out = run_script("windows/wine_start.py", "--rounds", str(rounds))
    rows = []
    for line in out.splitlines():
        m = re.match(r"(cold|warm): mapped and shaped \(ours\)\s+([\d.]+) \([^)]*\) ([\d.]+)", line)
        if m:
            rows.append((f"start to shaped window, {m[1]} (s)", float(m[2]), float(m[3])))
    return rows


def stripped_size(path):
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, "stripped")
        subprocess.run(["strip", "-o", copy, path], check=True)
        return os.path.getsize(copy)


def x11_cpu(seconds, rounds, pin, before):
    figures = os.path.join(ROOT, "build/bench/x11_cpu.json")
    run_script("linux/x11_cpu.py", "--seconds", str(seconds), "--rounds", str(rounds),
               "--pin", pin, "--json", figures, *(["--before", before] if before else []))
    with open(figures) as f:
        out = json.load(f)
    cpu = out["cpu"]
    still, around, over = (cpu[stretch] for stretch in cpu)
    rows = [(f"Linux: CPU s over {seconds * rounds:g} s, pointer still", still["ours"],
             still["minimal"]),
            ("  the same, pointer circling around the face", around["ours"], around["one put"]),
            ("  the same, pointer circling over the face", over["ours"], over["one put"]),
            ("  reference: one put a tick, pointer still", still["one put"], still["minimal"]),
            ("Linux: peak memory (KB)", out["memory"]["ours"], out["memory"]["window"])]
    if "before" in still:
        rows[4:4] = [("  the build before, pointer still", still["before"], still["minimal"]),
                     ("  the build before, circling around the face", around["before"],
                      around["one put"]),
                     ("  the build before, circling over the face", over["before"],
                      over["one put"])]
    for stretch, per_tick in out["replies"].items():
        rows.append((f"Linux: round trips a tick, {stretch}", per_tick["ours"],
                     per_tick["minimal"]))
    return rows


def x11_start(rounds):
    figures = os.path.join(ROOT, "build/bench/x11_start.json")
    run_script("linux/x11_start.py", "--rounds", str(rounds), "--json", figures)
    with open(figures) as f:
        out = json.load(f)
    return [(f"Linux: start to window mapped, {setting} (ms)", medians["ours"] * 1000,
             medians["minimal"] * 1000) for setting, medians in out.items()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=40, help="per CPU stretch and round")
    parser.add_argument("--cpu-rounds", type=int, default=3, help="runs of the programs for CPU")
    parser.add_argument("--rounds", type=int, default=15, help="starts of each program")
    parser.add_argument("--x11-starts", type=int, default=40,
                        help="starts of each Linux program on each display")
    parser.add_argument("--settings-mib", type=int, default=2048,
                        help="size of the big settings file read and saved")
    parser.add_argument("--x11-pin", choices=("one", "each"), default="one",
                        help="the Linux CPU benchmark's programs and servers all on one "
                             "processor, or each on one of its own")
    parser.add_argument("--x11-before", metavar="FILE",
                        help="another build of the Linux program (the one before a change), "
                             "measured for CPU beside this one in the same rounds")
    parser.add_argument("--only", action="append", choices=("native", "files", "wine", "x11"),
                        help="just these parts (repeatable); all by default")
    args = parser.parse_args()
    parts = args.only or ("native", "files", "wine", "x11")
    rows = []
    if "native" in parts:
        rows += native()
    if "files" in parts:
        rows += settings_memory(args.settings_mib)
    if "wine" in parts:
        rows.append(("executable size (bytes)", os.path.getsize(EXE),
                     os.path.getsize(MINIMAL_WINDOW)))
        rows += wine_cpu(args.seconds, args.cpu_rounds)
        rows += wine_start(args.rounds)
    if "x11" in parts:
        rows.append(("Linux: executable size, stripped (bytes)", stripped_size(X11_EXE),
                     stripped_size(MINIMAL_XLIB_WINDOW)))
        rows += x11_cpu(args.seconds, args.cpu_rounds, args.x11_pin,
                        args.x11_before and os.path.abspath(args.x11_before))
        rows += x11_start(args.x11_starts)
    print(f"\n{'figure':<62}{'ours':>12}{'floor':>12}{'ratio':>8}")
    for figure, ours, floor in rows:
        ratio = f"{ours / floor:.2f}" if floor else "-"
        floor_text = f"{floor:.6g}" if floor is not None else "-"
        print(f"{figure:<62}{ours:>12.6g}{floor_text:>12}{ratio:>8}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
