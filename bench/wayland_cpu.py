#!/usr/bin/env python3
"""CPU of the Linux program on XWayland with the pointer route and without it.

    bench/wayland_cpu.py [--rounds N] [--seconds N] [--settle N] [--exe FILE]
                         [--work DIR] [--json FILE]

Two KWin sessions (kwin_wayland --virtual --xwayland, each with its own
session bus and XWayland) run at the same time on one processor, so the
machine's drifts touch them alike. In one the program runs as in a Plasma
session (WAYLAND_DISPLAY set: it loads its KWin script and takes the pointer
from it); in the other WAYLAND_DISPLAY and XDG_SESSION_TYPE are taken from
its environment, so it asks X alone, as on any XWayland without a route.
Each round starts both afresh, waits --settle seconds after the windows
show, and measures --seconds with the pointer still (where KWin's own
pointer stays, at the middle of its screen).

Figures are seconds of run time (/proc/PID/task/*/schedstat) of the
program, of its XWayland, and of its KWin (which runs the script), summed
over the rounds; the goal is the program's, and the three's, within 1.1 of
the same without the route.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine_cpu import cpu_seconds  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
KWIN = "/usr/bin/kwin_wayland"
SESSION = """#!/bin/sh
env > "{dir}/session.env.part" && mv "{dir}/session.env.part" "{dir}/session.env"
while [ ! -e "{dir}/stop" ]; do sleep 0.5; done
"""
SETUPS = ("with the route", "without it")
FIGURES = ("program", "XWayland", "KWin", "all three")


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise SystemExit(f"wayland_cpu: no {what} after {seconds} s")
        time.sleep(0.1)


def children(pid):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


class Session:
    """A KWin session of its own, with the program in it."""

    def __init__(self, work, name, kwin, exe, route):
        self.dir = os.path.join(work, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        for sub in ("run", "home", "program"):
            os.makedirs(os.path.join(self.dir, sub))
        os.chmod(os.path.join(self.dir, "run"), 0o700)
        script = os.path.join(self.dir, "session.sh")
        with open(script, "w") as f:
            f.write(SESSION.format(dir=self.dir))
        os.chmod(script, 0o755)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(XDG_RUNTIME_DIR=os.path.join(self.dir, "run"),
                   HOME=os.path.join(self.dir, "home"))
        self.log = open(os.path.join(self.dir, "kwin.log"), "wb")
        self.session = subprocess.Popen(
            ["dbus-run-session", "--", kwin, "--virtual", "--xwayland", "--width", "1280",
             "--height", "800", "--socket", "bench-" + name, "--no-lockscreen",
             "--no-global-shortcuts", "--no-kactivities", "--exit-with-session",
             script],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        env_file = os.path.join(self.dir, "session.env")
        wait_for(lambda: os.path.exists(env_file), 60, f"KWin session ({name})")
        with open(env_file) as f:
            self.env = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.kwin = wait_for(lambda: [p for p in children(self.session.pid)
                                      if command_name(p).startswith("kwin")], 10, "KWin")[0]
        self.xwayland = wait_for(lambda: [p for p in children(self.kwin)
                                          if command_name(p) == "Xwayland"], 10, "XWayland")[0]
        program_env = dict(self.env)
        if not route:
            program_env.pop("WAYLAND_DISPLAY", None)
            program_env.pop("XDG_SESSION_TYPE", None)
        program = os.path.join(self.dir, "program", "VorlaneSkellup")
        shutil.copy(exe, program)
        self.program = subprocess.Popen([program], env=program_env, cwd=self.dir,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(self.window_shows, 30, f"window of the program ({name})")
        # The route's script is in KWin where it should be, and only there.
        number = self.env["DISPLAY"].rsplit(":", 1)[1].split(".")[0]
        loaded = subprocess.run(
            ["gdbus", "call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m",
             "org.kde.kwin.Scripting.isScriptLoaded",
             f"org.vorlaneskellup.VorlaneSkellup.Display{number}"],
            env=self.env, capture_output=True, text=True).stdout.strip()
        if loaded != ("(true,)" if route else "(false,)"):
            raise SystemExit(f"wayland_cpu: the script loaded in {name}: {loaded}")

    def window_shows(self):
        if self.program.poll() is not None:
            raise SystemExit(f"wayland_cpu: the program ended with {self.program.returncode}")
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env,
                              capture_output=True, text=True).stdout
        return "VorlaneSkellup" in tree

    def sample(self):
        values = {"program": cpu_seconds(self.program.pid),
                  "XWayland": cpu_seconds(self.xwayland), "KWin": cpu_seconds(self.kwin)}
        if None in values.values():
            raise SystemExit(f"wayland_cpu: a process of {self.dir} ended")
        values["all three"] = sum(values.values())
        return values

    def stop(self):
        self.program.terminate()
        self.program.wait(10)
        open(os.path.join(self.dir, "stop"), "w").close()
        try:
            self.session.wait(20)
        except subprocess.TimeoutExpired:
            os.killpg(self.session.pid, 9)
            self.session.wait()
        self.log.close()


def one_round(args, kwin, number):
    sessions = {}
    try:
        for setup in SETUPS:
            sessions[setup] = Session(args.work, f"{number}-{setup.split()[0]}", kwin, args.exe,
                                      setup == SETUPS[0])
        time.sleep(args.settle)
        before = {s: sessions[s].sample() for s in SETUPS}
        time.sleep(args.seconds)
        after = {s: sessions[s].sample() for s in SETUPS}
        return {s: {f: after[s][f] - before[s][f] for f in FIGURES} for s in SETUPS}
    finally:
        for session in sessions.values():
            session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/x11/VorlaneSkellup"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build/bench/wayland_cpu"))
    parser.add_argument("--json")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    # /usr/bin/kwin_wayland carries a file capability that containers may
    # refuse: a plain copy runs without it.
    kwin = os.path.join(args.work, "kwin_wayland")
    shutil.copy(KWIN, kwin)
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})

    rounds = []
    for number in range(1, args.rounds + 1):
        rounds.append(one_round(args, kwin, number))
        print(f"round {number}: " + ", ".join(
            f"{s} {rounds[-1][s]['program'] * 1000:.1f} ms" for s in SETUPS), flush=True)
    total = {s: {f: sum(r[s][f] for r in rounds) for f in FIGURES} for s in SETUPS}
    minutes = args.rounds * args.seconds / 60
    print(f"\nCPU, pointer still, ms a minute ({args.rounds} rounds of {args.seconds:g} s)")
    print(f"{'':18}" + "".join(f"{f:>12}" for f in FIGURES))
    for setup in SETUPS:
        print(f"{setup:18}" + "".join(f"{total[setup][f] * 1000 / minutes:12.1f}"
                                      for f in FIGURES))
    ratios = {f: total[SETUPS[0]][f] / total[SETUPS[1]][f] if total[SETUPS[1]][f] else None
              for f in FIGURES}
    print(f"{'ratio':18}" + "".join(f"{r:12.3f}" if r is not None else f"{'-':>12}"
                                    for r in ratios.values()))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"ms_per_minute": {s: {f: total[s][f] * 1000 / minutes for f in FIGURES}
                                         for s in SETUPS},
                       "ratio": ratios}, f, indent=1)


if __name__ == "__main__":
    main()
