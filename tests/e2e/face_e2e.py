#!/usr/bin/env python3
"""Runs the end-to-end cases of the face program on Xvfb: the Windows
program under Wine, the Linux program natively.

    face_e2e.py --list HOST | --list-slow HOST    names the cases of a host (wine, x11)
    face_e2e.py prefix --work DIR                 makes the Wine prefix the Wine cases copy
    face_e2e.py VARIANT.CASE --exe FILE --work DIR
                                                  runs one case (VARIANT: wine, x11, x11-MANAGER)

Cases live in the cases_*.py files beside this one. A failing case says what
it saw and where its screenshots are; a passing one removes its prefix copy.
"""

import argparse
import glob
import importlib
import os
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
    parser.add_argument("--list", metavar="HOST", help="the cases of every test run")
    parser.add_argument("--list-slow", metavar="HOST", help="the cases of the soak run")
    parser.add_argument("--exe")
    parser.add_argument("--work")
    args = parser.parse_args()
    if args.list or args.list_slow:
        host = args.list or args.list_slow
        print(";".join(sorted(name for name in rig.CASES
                              if rig.VARIANTS[name.split(".")[0]][0] == host
                              and (name in rig.SLOW_CASES) == bool(args.list_slow))))
        return 0
    if args.case == "prefix":
        rig.make_base_prefix(os.path.join(args.work, "base-prefix"))
        return 0
    function = rig.find_case(args.case or "")
    if function is None:
        parser.error(f"no case {args.case}")
    variant, name = args.case.split(".", 1)
    started = time.monotonic()
    with rig.make_desk(variant, args.case, os.path.abspath(args.exe), args.work) as desk:
        try:
            function(desk)
        except rig.CaseFailed as failure:
            print(f"FAILED {args.case}: {failure}")
            print(f"screenshots and logs: {desk.dir}")
            return 1
    if hasattr(desk, "cleanup"):
        desk.cleanup()
    print(f"passed {args.case} in {time.monotonic() - started:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
