#!/usr/bin/env python3
"""CPU of the Linux program on XWayland with the pointer route and without it.

    bench/linux/wayland_cpu.py [--rounds N] [--seconds N] [--settle N] [--exe FILE]
                               [--mover FILE] [--work DIR] [--json FILE]

Two KWin sessions (kwin_wayland --virtual --xwayland, each with its own
session bus and XWayland) run at the same time on one processor, so the
machine's drifts touch them alike. In one the program runs as in a Plasma
session (WAYLAND_DISPLAY set: it loads its KWin script and takes the pointer
from it); in the other WAYLAND_DISPLAY and XDG_SESSION_TYPE are taken from
its environment, so it asks X alone, as on any XWayland without a route.
Each round starts both afresh (in turns which first), waits --settle
seconds after the windows show, and measures --seconds with the pointer
still (where KWin's own pointer stays, at the middle of its screen), then,
where --mover names a KWin fake-input mover (tests/e2e/kwin_pointer.py:
"move X Y" lines, "ok" after each), --seconds with the pointer circling
over the desktop, away from the face, 50 moves a second: there the program
with the route redraws its eyes, the one without sees nothing move.

Figures are seconds of run time (/proc/PID/task/*/schedstat) of the
program, of its XWayland, and of its KWin (which runs the script), summed
over the rounds; the goal is the program's, and the three's, within 1.1 of
the same without the route.
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from side_by_side import ROOT, cpu_seconds  # noqa: E402
from e2e_desks import wait_for  # noqa: E402

KWIN = "/usr/bin/kwin_wayland"
SESSION = """#!/bin/sh
env > "{dir}/session.env.part" && mv "{dir}/session.env.part" "{dir}/session.env"
while [ ! -e "{dir}/stop" ]; do sleep 0.5; done
"""
SETUPS = ("with the route", "without it")
STRETCHES = ("pointer still", "pointer circling over the desktop")
FIGURES = ("program", "XWayland", "KWin", "all three")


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
        # As a Plasma session's: the program uses KWin's route only there.
        env.update(XDG_RUNTIME_DIR=os.path.join(self.dir, "run"), XDG_CURRENT_DESKTOP="KDE",
                   HOME=os.path.join(self.dir, "home"), KWIN_WAYLAND_NO_PERMISSION_CHECKS="1")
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

    def start_mover(self, mover):
        self.mover = subprocess.Popen(["/usr/bin/python3", mover], env=self.env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.mover.stdout.readline().strip() != "ok":
            raise SystemExit(f"wayland_cpu: the mover did not start in {self.dir}")

    def move(self, x, y):
        self.mover.stdin.write(f"move {x} {y}\n")
        self.mover.stdin.flush()
        if self.mover.stdout.readline().strip() != "ok":
            raise SystemExit(f"wayland_cpu: the mover failed in {self.dir}")

    def stop(self):
        if getattr(self, "mover", None):
            self.mover.stdin.close()
            self.mover.wait(10)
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
        # Which starts first takes turns: the order of the starts (and so of
        # the ticks on the one processor) is no part of the comparison.
        for setup in SETUPS if number % 2 else reversed(SETUPS):
            sessions[setup] = Session(args.work, f"{number}-{setup.split()[0]}", kwin, args.exe,
                                      setup == SETUPS[0])
        time.sleep(args.settle)
        figures = {}
        before = {s: sessions[s].sample() for s in SETUPS}
        time.sleep(args.seconds)
        after = {s: sessions[s].sample() for s in SETUPS}
        figures[STRETCHES[0]] = {s: {f: after[s][f] - before[s][f] for f in FIGURES}
                                 for s in SETUPS}
        if args.mover:
            for session in sessions.values():
                session.start_mover(args.mover)
            before = {s: sessions[s].sample() for s in SETUPS}
            start = time.monotonic()
            step = 0
            while time.monotonic() - start < args.seconds:
                # A circle of 250 pixels round (900, 450), a lap in 2 s; the
                # face is at the top middle.
                angle = 2 * math.pi * step / 100
                for session in sessions.values():
                    session.move(round(900 + 250 * math.cos(angle)),
                                 round(450 + 250 * math.sin(angle)))
                step += 1
                time.sleep(max(0, start + step * 0.02 - time.monotonic()))
            after = {s: sessions[s].sample() for s in SETUPS}
            figures[STRETCHES[1]] = {s: {f: after[s][f] - before[s][f] for f in FIGURES}
                                     for s in SETUPS}
        return figures
    finally:
        for session in sessions.values():
            session.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--settle", type=float, default=5)
    parser.add_argument("--exe", default=os.path.join(ROOT, "build/x11/VorlaneSkellup"))
    parser.add_argument("--mover", default=os.path.join(ROOT, "tests/e2e/kwin_pointer.py"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build/bench/wayland_cpu"))
    parser.add_argument("--json")
    args = parser.parse_args()
    if args.mover and not os.path.exists(args.mover):
        args.mover = None
    os.makedirs(args.work, exist_ok=True)
    # /usr/bin/kwin_wayland carries a file capability that containers may
    # refuse: a plain copy runs without it.
    kwin = os.path.join(args.work, "kwin_wayland")
    shutil.copy(KWIN, kwin)
    os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})

    rounds = []
    for number in range(1, args.rounds + 1):
        rounds.append(one_round(args, kwin, number))
        print(f"round {number}: " + "; ".join(
            f"{stretch}: " + ", ".join(f"{s} {figures[s]['program'] * 1000:.1f} ms"
                                      for s in SETUPS)
            for stretch, figures in rounds[-1].items()), flush=True)
    minutes = args.rounds * args.seconds / 60
    out = {}
    for stretch in rounds[0]:
        total = {s: {f: sum(r[stretch][s][f] for r in rounds) for f in FIGURES} for s in SETUPS}
        print(f"\nCPU, {stretch}, ms a minute ({args.rounds} rounds of {args.seconds:g} s)")
        print(f"{'':18}" + "".join(f"{f:>12}" for f in FIGURES))
        for setup in SETUPS:
            print(f"{setup:18}" + "".join(f"{total[setup][f] * 1000 / minutes:12.1f}"
                                          for f in FIGURES))
        ratios = {f: total[SETUPS[0]][f] / total[SETUPS[1]][f] if total[SETUPS[1]][f] else None
                  for f in FIGURES}
        print(f"{'ratio':18}" + "".join(f"{r:12.3f}" if r is not None else f"{'-':>12}"
                                        for r in ratios.values()))
        out[stretch] = {"ms_per_minute": {s: {f: total[s][f] * 1000 / minutes for f in FIGURES}
                                          for s in SETUPS},
                        "ratio": ratios}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(out, f, indent=1)


if __name__ == "__main__":
    main()
