"""What the benchmarks under Wine share: where the two programs are, and a
base Wine prefix for the desktops that run them side by side."""

import argparse
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import rig  # noqa: E402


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
    rig.make_base_prefix(base)
    return base
