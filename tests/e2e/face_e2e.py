#!/usr/bin/env python3
"""Runs the end-to-end cases of the face program under Wine on Xvfb.

    face_e2e.py --list | --list-slow              names the cases
    face_e2e.py prefix --work DIR                 makes the Wine prefix the cases copy
    face_e2e.py CASE --exe FILE --work DIR        runs one case

Cases live in the cases_*.py files beside this one. A failing case says what
it saw and where its screenshots are; a passing one removes its prefix copy.
"""

import argparse
import glob
import importlib
import os
import shutil
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import rig  # noqa: E402

for module in sorted(glob.glob(os.path.join(HERE, "cases_*.py"))):
    importlib.import_module(os.path.basename(module)[:-3])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true", help="the cases of every test run")
    parser.add_argument("--list-slow", action="store_true", help="the cases of the soak run")
    parser.add_argument("--exe")
    parser.add_argument("--work")
    args = parser.parse_args()
    if args.list or args.list_slow:
        print(";".join(sorted(name for name in rig.CASES
                              if (name in rig.SLOW_CASES) == args.list_slow)))
        return 0
    base = os.path.join(args.work, "base-prefix")
    if args.case == "prefix":
        rig.make_base_prefix(base)
        return 0
    if args.case not in rig.CASES:
        parser.error(f"no case {args.case}")
    started = time.monotonic()
    with rig.Desktop(args.case, os.path.abspath(args.exe), args.work, base) as desk:
        try:
            rig.CASES[args.case](desk)
        except rig.CaseFailed as failure:
            print(f"FAILED {args.case}: {failure}")
            print(f"screenshots and logs: {desk.dir}")
            return 1
    shutil.rmtree(desk.prefix, ignore_errors=True)
    print(f"passed {args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
