"""The settings file damaged, huge, locked or gone, many starts at once, and
long runs, on the real program. It shows and logs nothing when something goes
wrong; it must never crash, hang, lose the settings file or write anywhere
but there.

Under Wine the profile functions are the reference for what a settings file
looks like after a save: tests/e2e/probe.cpp writes the same Top and Left
through them into a copy of the original file, and the program's file must
match that copy byte for byte. The Linux program must keep every line but
its own two byte for byte, and read back what it saved.
"""

import difflib
import math
import os
import random
import re
import shutil
import subprocess
import threading
import time

from cases_settings import (CREATED_AT, FIRST_START, OUR_SECTION, end_by_double_click,
                            expect_saved, ini_bytes, ini_entries, set_ini, start_at)
from rig import (FACE_H, FACE_W, ON_FACE, SECTION, TPP, CaseFailed, case, expect,
                 wait_for)

SECTION_NAME = SECTION[1:-1]
BOM = b"\xef\xbb\xbf"


# Helper programs and the profile functions ----------------------------------

def probe(desk, *args, timeout=120):
    return desk.probe(*args, timeout=timeout)


def windows_path(path):
    """A file of this machine as Wine reaches it, through drive Z."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def twips(where):
    """Top and Left as the double-click writes them for a window at where."""
    return str(where[1] * TPP), str(where[0] * TPP)


def reference_saves(desk, rows):
    """For each (content, where), the file the profile functions make of
    content when they write Top, then Left, for a window at where."""
    folder = os.path.join(desk.dir, "reference")
    os.makedirs(folder, exist_ok=True)
    args = []
    for i, (content, where) in enumerate(rows):
        path = os.path.join(folder, f"{i}.ini")
        with open(path, "wb") as f:
            f.write(content)
        args += [windows_path(path), *twips(where)]
    probe(desk, "write", SECTION_NAME, *args)
    result = []
    for i in range(len(rows)):
        with open(os.path.join(folder, f"{i}.ini"), "rb") as f:
            result.append(f.read())
    return result


def read_back(desk, paths):
    """Top and Left of each file as the profile functions read them."""
    out = probe(desk, "read", SECTION_NAME, *map(windows_path, paths))
    return [tuple(line.split("\t")) for line in out.splitlines()]


def drive_c(desk):
    """Every file and folder where the program could write (Wine's drive C,
    or the Linux program's folders and home) with its size and time: a
    write anywhere shows as a difference."""
    found = {}
    root = desk.drive
    for folder, folders, names in os.walk(root):
        for name in folders + names:
            path = os.path.join(folder, name)
            info = os.lstat(path)
            found[os.path.relpath(path, root)] = (info.st_size, info.st_mtime_ns)
    return found


def expect_same_drive(desk, before, what):
    after = drive_c(desk)
    changed = sorted(name for name in set(before) | set(after)
                     if before.get(name) != after.get(name))
    expect(not changed, f"{what}: drive C changed at {changed[:10]}")


def drag(desk, window, delta):
    """Presses on the face, moves by delta in steps and releases; gives where
    the window is to be then."""
    g = desk.geometry(window)
    x, y = g["x"] + ON_FACE[0], g["y"] + ON_FACE[1]
    desk.xdotool("mousemove", x, y)
    desk.xdotool("mousedown", 1)
    for i in range(1, 6):
        desk.xdotool("mousemove", x + delta[0] * i // 5, y + delta[1] * i // 5)
    desk.xdotool("mouseup", 1)
    return g["x"] + delta[0], g["y"] + delta[1]


def dragged(desk, window, delta, what):
    """Drags the face by delta and waits until the window is there."""
    where = drag(desk, window, delta)
    try:
        desk.wait_geometry(window, (*where, FACE_W, FACE_H))
    except CaseFailed as failure:
        raise CaseFailed(f"{what}, after a drag: {failure}") from None
    return where


def file_state(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return None
    return data, os.stat(path).st_mtime_ns


# Settings files that are not as the program writes them ----------------------

def entries_of(data):
    return ini_entries(data[len(BOM):] if data.startswith(BOM) else data)


def kept_entries(before, where):
    """The entries of before after a save at where, as the profile functions
    keep them: the first Top and Left of the first of the program's sections
    get the new texts, missing ones go to that section's end, Top first, and
    a missing section goes to the end of the file."""
    entries = entries_of(before)
    top, left = twips(where)
    start = next((i for i, e in enumerate(entries)
                  if e[0] == "[]" and e[1].lower() == OUR_SECTION), None)
    if start is None:
        return entries + [("[]", SECTION_NAME), ("Top", top), ("Left", left)]
    end = next((i for i in range(start + 1, len(entries)) if entries[i][0] == "[]"),
               len(entries))
    for key, text in (("top", top), ("left", left)):
        at = next((i for i in range(start + 1, end)
                   if len(entries[i]) == 2 and entries[i][0].lower() == key), None)
        if at is None:
            entries.insert(end, (key.capitalize(), text))
            end += 1
        else:
            entries[at] = (entries[at][0], text)
    return entries


def binary(size, seed):
    """Random bytes with NULs in them; no byte-order mark at the start."""
    data = bytearray(random.Random(seed).randbytes(size))
    data[0:2] = b"\x00\x01"
    data[size // 2] = 0
    return bytes(data)


def big_file(size):
    """Foreign sections of long keys, at least size bytes, the program's own
    section after them at the very end."""
    value = "".join(chr(ord("a") + i % 26) for i in range(90))
    parts, total = [], 0
    while total < size:
        lines = [f"[Part {len(parts)}]"] + [f"Key{key:04d}={len(parts)}-{value}"
                                            for key in range(1000)]
        parts.append(ini_bytes(*lines))
        total += len(parts[-1])
    return b"".join(parts) + ini_bytes(SECTION, "Top=451", "Left=599")


LONG_DIGITS = "1" + "0" * 2999     # a 3,000-character number, far beyond a single
LONG_WORDS = ("pattern " * 375)[:3000]

def bad_file_rows():
    """(what, settings file, where the window comes up); made when needed,
    not each time the cases are listed."""
    # Saved texts a twip off the window's position, so that the double-click
    # changes them: the profile functions leave a file alone when a text
    # they are to write is already there.
    return [
        ("random bytes", binary(4096, 1), FIRST_START),
        ("random bytes, then the section", binary(4096, 2) + ini_bytes("", SECTION, "Top=301",
                                                                      "Left=449"), (30, 20)),
        # 20 MiB of other sections; the program's own at the end.
        ("20 MiB", big_file(20 * 1024 * 1024), (40, 30)),
        # Read as its first 2047 characters: still too large for a single.
        ("3,000-character values", ini_bytes("[Notes]", f"Long={LONG_WORDS}", SECTION,
                                             f"Top={LONG_DIGITS}", "Left=300"),
         (20, CREATED_AT[1])),
        ("nan and inf", ini_bytes(SECTION, "Top=nan", "Left=inf"), (0, 0)),
        ("-1e40 and 12abc", ini_bytes(SECTION, "Top=-1e40", "Left=12abc"), (1, CREATED_AT[1])),
        # Quoted, the blanks reach the program; unquoted, the profile functions
        # drop them. 12 twips is 0.8 pixels.
        ('"  12" and 1e40', ini_bytes(SECTION, 'Top="  12"', "Left=1e40"), (CREATED_AT[0], 1)),
        ("  12 and -99999999999", ini_bytes(SECTION, "Top=  12", "Left=-99999999999"),
         (CREATED_AT[0], 1)),
        ("byte-order mark", BOM + "[Vorlane Skellup]\r\nTop=601\r\nLeft=749\r\n[Other]\r\n"
         "Name=Gesicht f\u00fcr alle\r\n".encode(), (50, 40)),
        ("only the section line", SECTION.encode(), FIRST_START),
        # The first of each key counts and is the one rewritten; the second stays.
        ("duplicate keys", ini_bytes(SECTION, "Top=901", "Left=1049", "Top=1200", "Left=1350"),
         (70, 60)),
        ("CR line ends", b"; note\r[Vorlane Skellup]\rTop=1201\rLeft=1349\r[Other]\rA=1\r",
         (90, 80)),
        ("LF line ends", b"; note\n[Vorlane Skellup]\nTop=1351\nLeft=1499\n[Other]\nA=1\n",
         (100, 90)),
    ]

# Rows whose other content the profile functions do not keep entry by entry:
# they cut a line at its first NUL and read the rest in the code page.
NOT_ENTRY_BY_ENTRY = {"random bytes", "random bytes, then the section"}


def changed_lines(before, after):
    """The lines (with their line ends) that a save took out and put in."""
    def lines(data):
        return re.findall(rb"[^\r\n]*(?:\r\n|\r|\n)|[^\r\n]+$", data)
    old, new = lines(before), lines(after)
    taken, added = [], []
    for tag, i1, i2, j1, j2 in difflib.SequenceMatcher(None, old, new, autojunk=False).get_opcodes():
        if tag != "equal":
            taken += old[i1:i2]
            added += new[j1:j2]
    return taken, added


def expect_kept_byte_for_byte(what, before, saved, where):
    """The Linux program's save: every line but its own Top and Left stays as
    it was, byte for byte; what it adds is its section and its two keys."""
    top, left = twips(where)
    taken, added = changed_lines(before, saved)
    ours = re.compile(rb"^\s*(top|left)\s*=", re.I)
    # A last line without its line end gets one before what is added.
    ended = [line for line in added if line.rstrip(b"\r\n") in taken]
    taken = [line for line in taken if not any(e.rstrip(b"\r\n") == line for e in ended)]
    added = [line for line in added if line not in ended]
    expect(all(ours.match(line) for line in taken),
           f"{what}: the save changed other lines: {taken[:3]}")
    wanted = {f"top={top}".encode(), f"left={left}".encode(), SECTION.encode().lower()}
    expect(all(line.rstrip(b"\r\n").lower() in wanted for line in added),
           f"{what}: the save added {added[:4]}")


@case
def bad_settings_files(desk):
    """Each damaged, odd or huge settings file lets the program start where
    its texts say; the double-click ends it and leaves the file as the
    profile functions leave it (under Wine byte for byte as theirs; on Linux
    every other line as it was), with the window's Top and Left."""
    rows = bad_file_rows()
    if desk.host == "wine":
        references = reference_saves(desk, [(content, where) for _, content, where in rows])
    else:
        references = [None] * len(rows)
    saved_copies = []
    for (what, content, where), reference in zip(rows, references):
        expect(reference != content, f"{what}: the row saves texts the file already holds")
        set_ini(desk, content)
        process, _ = start_at(desk, where, what=what)
        end_by_double_click(desk, process, where)
        saved = desk.read_ini()
        expect(saved is not None, f"{what}: no settings file after the double-click")
        if reference is None:
            expect(saved != content, f"{what}: the double-click saved nothing")
            expect_kept_byte_for_byte(what, content, saved, where)
        elif saved != reference:
            at = next((i for i, (a, b) in enumerate(zip(saved, reference)) if a != b),
                      min(len(saved), len(reference)))
            raise CaseFailed(f"{what}: the saved file ({len(saved)} bytes) differs from the "
                             f"profile functions' ({len(reference)} bytes) from byte {at}: "
                             f"{saved[at - 20:at + 40]!r} / {reference[at - 20:at + 40]!r}")
        if what not in NOT_ENTRY_BY_ENTRY:
            kept, seen = kept_entries(content, where), entries_of(saved)
            if seen != kept:
                at = next((i for i, (a, b) in enumerate(zip(seen, kept)) if a != b),
                          min(len(seen), len(kept)))
                raise CaseFailed(f"{what}: from entry {at} the file holds {seen[at:at + 3]}, "
                                 f"wanted {kept[at:at + 3]}")
        copy = os.path.join(desk.dir, f"saved-{len(saved_copies)}.ini")
        shutil.copy(desk.ini_unix, copy)
        saved_copies.append(copy)
        if desk.host != "wine":
            # The program itself reads the saved file back.
            process, _ = start_at(desk, where, what=f"{what}, started again")
            process.kill()
            desk.wait_exit(process)
    if desk.host == "wine":
        for (what, _, where), values in zip(rows, read_back(desk, saved_copies)):
            expect(values == twips(where), f"{what}: the saved file reads Top, Left = "
                   f"{values}, the window was at {where}")


# Where the settings file cannot be written ----------------------------------

class Lock:
    """Another Windows program holding the settings file open, unshared."""

    def __init__(self, desk):
        self.desk, self.process = desk, None

    def __enter__(self):
        self.process = subprocess.Popen(
            ["wine", self.desk.tool("lock_file.exe"), self.desk.exe_path[:-3] + "ini"],
            env=self.desk.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        said = self.process.stdout.readline().strip()
        expect(said == "locked", f"the file could not be locked: {said!r}")
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(timeout=30)


def remove_folder(desk):
    shutil.rmtree(os.path.dirname(desk.ini_unix))


def restore_folder(desk, exe, content):
    os.makedirs(os.path.dirname(desk.ini_unix))
    shutil.copy(exe, desk.program_file)
    desk.write_ini(content)


OUT_OF_REACH_CONTENT = ini_bytes("; kept", SECTION, "Top=300", "Left=450", "[Other]", "A=1")
HELD_AT = (30, 20)
# Each double-click comes after a drag, so it has new texts to write: the
# profile functions would not write texts the file already holds.
MOVE = (40, 30)


@case
def settings_file_out_of_reach(desk):
    """With the program's folder deleted under it, or (under Windows, which
    has such locks) its settings file held open by another program, the
    double-click still ends it, nothing is written anywhere, and the next
    start works."""
    exe = os.path.join(desk.dir, desk.exe_name)
    shutil.copy(desk.program_file, exe)

    # The folder gone: the program, its settings file and all.
    set_ini(desk, OUT_OF_REACH_CONTENT)
    process, window = start_at(desk, HELD_AT, what="before the folder goes")
    where = dragged(desk, window, MOVE, "before the folder goes")
    remove_folder(desk)
    before = drive_c(desk)
    end_by_double_click(desk, process, where)
    expect_same_drive(desk, before, "folder gone")
    restore_folder(desk, exe, OUT_OF_REACH_CONTENT)
    process, window = start_at(desk, HELD_AT, what="folder restored")
    where = dragged(desk, window, MOVE, "folder restored")
    end_by_double_click(desk, process, where)
    expect_saved(desk, OUT_OF_REACH_CONTENT, where)
    if desk.host != "wine":
        return

    # Locked by another program while this one runs, then at its start: the
    # file cannot be read either, so the face comes up as at a first start.
    set_ini(desk, OUT_OF_REACH_CONTENT)
    process, window = start_at(desk, HELD_AT, what="before the lock")
    where = dragged(desk, window, MOVE, "before the lock")
    with Lock(desk):
        before = drive_c(desk)
        end_by_double_click(desk, process, where)
        expect_same_drive(desk, before, "locked while running")
        process, _ = start_at(desk, FIRST_START, what="started while locked")
        end_by_double_click(desk, process, FIRST_START)
        expect_same_drive(desk, before, "started while locked")
    expect(desk.read_ini() == OUT_OF_REACH_CONTENT, f"settings file: {desk.read_ini()!r}")
    process, window = start_at(desk, HELD_AT, what="lock released")
    where = dragged(desk, window, MOVE, "lock released")
    end_by_double_click(desk, process, where)
    expect_saved(desk, OUT_OF_REACH_CONTENT, where)


# Many starts at once ----------------------------------------------------------

COPIES = 20


@case(openbox=True)
def twenty_starts_at_once_leave_one_face(desk):
    """Twenty copies started together: one face comes up, the others end by
    themselves, and none of them touches the settings file."""
    content = ini_bytes(SECTION, "Top=1500", "Left=3000", "[Other]", "A=1")
    set_ini(desk, content)
    before = file_state(desk.ini_unix)
    desk.warm_up()
    gate = threading.Barrier(COPIES)
    processes = [None] * COPIES

    def start(i):
        gate.wait()
        processes[i] = desk.start()

    starters = [threading.Thread(target=start, args=(i,)) for i in range(COPIES)]
    for starter in starters:
        starter.start()
    for starter in starters:
        starter.join(timeout=60)
    expect(all(processes), "not every copy could be started")

    def settled():
        running = [p for p in processes if p.poll() is None]
        return running if len(running) <= 1 else None

    try:
        running = wait_for(settled, 120, "all copies but one to end", interval=0.2)
    except CaseFailed:
        raise CaseFailed(f"{sum(p.poll() is None for p in processes)} of {COPIES} copies "
                         f"still run") from None
    expect(len(running) == 1, "no copy kept running")
    codes = sorted(p.returncode for p in processes if p is not running[0])
    expect(codes == [0] * (COPIES - 1), f"the copies that ended returned {codes}")
    window = desk.wait_window()
    desk.wait_geometry(window, (200, 100, FACE_W, FACE_H))
    expect(desk.windows() == [window], f"face windows: {desk.windows()}")
    expect(file_state(desk.ini_unix) == before, "the settings file changed: "
           f"{before} -> {file_state(desk.ini_unix)}")
    end_by_double_click(desk, running[0], (200, 100))
    expect_saved(desk, content, (200, 100))


# Soak: many round trips, long runs -------------------------------------------

ROUND_TRIP_CONTENT = ini_bytes(
    "; The face's settings, kept by hand too", "[Window]", "Colour = blue", "",
    "[vorlane skellup]", "; where the face was", "Note=placed by hand", "top=300.0",
    "Scale=1", "LEFT=450.0", "; end", "", "[Tail]", "Last=x")
ROUND_TRIPS = 1000
DRAG_EVERY = 7
# Drags go round this loop, so the face stays on the screen.
DRAG_STEPS = ((37, 23), (-61, 40), (45, -12), (-21, -51))


def with_position(data, where):
    """data with the texts of its first top and left keys set for where."""
    top, left = twips(where)
    for key, text in (("top", top), ("left", left)):
        data, count = re.subn(rb"(?im)^(%s=)[^\r\n]*" % key.encode(),
                              lambda m: m.group(1) + text.encode(), data, count=1)
        expect(count == 1, f"no {key} in {data!r}")
    return data


@case(slow=True)
def settings_file_survives_a_thousand_round_trips(desk):
    """A thousand starts and double-clicks, with drags between some, keep
    the foreign sections, keys and comments of the settings file and save
    the position each time."""
    set_ini(desk, ROUND_TRIP_CONTENT)
    # "300.0" is read as 300 twips and saved as "300": under Wine the first
    # save rewrites the file, as the profile functions lay it out.
    where = (30, 20)
    if desk.host == "wine":
        expected = reference_saves(desk, [(ROUND_TRIP_CONTENT, where)])[0]
    else:
        # The Linux program keeps every line but its two texts as it was.
        expected = with_position(ROUND_TRIP_CONTENT, where)
    expect(entries_of(expected) == kept_entries(ROUND_TRIP_CONTENT, where),
           f"the profile functions keep {expected!r}")
    drags = 0
    for trip in range(ROUND_TRIPS):
        what = f"round trip {trip}"
        process, window = start_at(desk, where, what=what)
        if trip % DRAG_EVERY == DRAG_EVERY - 1:
            where = dragged(desk, window, DRAG_STEPS[drags % len(DRAG_STEPS)], what)
            drags += 1
        end_by_double_click(desk, process, where)
        expected = with_position(expected, where)
        saved = desk.read_ini()
        expect(saved == expected, f"{what}: the settings file holds {saved!r}, "
               f"wanted {expected!r}")
    expect(entries_of(saved) == kept_entries(ROUND_TRIP_CONTENT, where),
           f"after {ROUND_TRIPS} round trips: {saved!r}")


TICK = 0.07
LONG_RUN_TICKS = 10000


def counts(desk, process):
    """What can be measured of the running program: under Wine handles, GDI
    objects and windows as probe.exe finds them; on Linux its open files and
    threads."""
    if desk.host != "wine":
        return {"files": len(os.listdir(f"/proc/{process.pid}/fd")),
                "threads": len(os.listdir(f"/proc/{process.pid}/task"))}
    lines = [line for line in probe(desk, "counts", desk.exe_name).splitlines() if line.strip()]
    expect(len(lines) == 1, f"probe saw {len(lines)} copies running: {lines}")
    figures = dict(field.split("=", 1) for field in lines[0].split())
    return {name: int(value) for name, value in figures.items()}


def linux_memory(pid):
    figures = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmSize", "VmData"):
                figures[name] = int(value.split()[0])
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    figures["cpu_s"] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return figures


class PointerCircling:
    """Moves the pointer round the face until stopped, so every tick has
    new eyes to draw."""

    def __init__(self, desk, centre, radius=300):
        self.desk, self.centre, self.radius = desk, centre, radius
        self.stop = threading.Event()
        self.moves = 0
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        step = 0
        while not self.stop.is_set():
            angle = step * 0.37
            x = self.centre[0] + int(self.radius * math.cos(angle))
            y = self.centre[1] + int(self.radius * math.sin(angle))
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=self.desk.env,
                           timeout=30)
            self.moves += 1
            step += 1
            self.stop.wait(0.05)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join(timeout=30)


# Growth allowed in the Linux process's memory between the two samples: one
# leaked byte a tick would show as 10 KB; a heap that is not leaking does not
# grow at all once the first hundred ticks have run.
MEMORY_SLACK_KB = 256
STEADY = ("handles", "gdi", "gdi_stock", "windows", "threads", "files")


@case(slow=True)
def long_run_keeps_handles_gdi_objects_and_memory(desk):
    """Ten thousand ticks with the pointer moving leave the program's
    handles, GDI objects, windows and memory where they were after the
    first hundred."""
    where = (800, 400)
    content = ini_bytes(SECTION, f"Top={where[1] * TPP}", f"Left={where[0] * TPP}")
    set_ini(desk, content)
    process, _ = start_at(desk, where, what="long run")
    shown = time.monotonic()
    samples = []
    report = os.path.join(desk.dir, "long-run.txt")

    def sample(ticks):
        # Sleeping here only paces the run: nothing is judged by time.
        time.sleep(max(0.0, shown + ticks * TICK - time.monotonic()))
        expect(process.poll() is None, f"the program ended by itself before tick {ticks}")
        figures = {"tick": ticks, **counts(desk, process), **linux_memory(process.pid)}
        samples.append(figures)
        with open(report, "a") as f:
            f.write(" ".join(f"{k}={v}" for k, v in figures.items()) + "\n")
        return figures

    with PointerCircling(desk, (where[0] + FACE_W // 2, where[1] + FACE_H // 2)) as pointer:
        first = sample(100)
        for ticks in range(1000, LONG_RUN_TICKS + 1, 1000):
            last = sample(ticks)
    expect(pointer.moves > LONG_RUN_TICKS // 2, f"the pointer moved only {pointer.moves} times")
    print(f"long run, see {report}:")
    for figures in (first, last):
        print(" ".join(f"{k}={v}" for k, v in figures.items()))
    expect(desk.host != "wine" or (first["gdi"] >= 0 and first["handles"] >= 0),
           f"GDI objects or handles could not be counted: {first}")
    changed = {name: (first[name], last[name]) for name in STEADY
               if name in first and first[name] != last[name]}
    expect(not changed, f"from tick 100 to {LONG_RUN_TICKS}: {changed}; samples in {report}")
    for name in ("VmRSS", "VmSize"):
        expect(last[name] - first[name] <= MEMORY_SLACK_KB,
               f"{name} grew from {first[name]} kB to {last[name]} kB; samples in {report}")
    end_by_double_click(desk, process, where)
    expect_saved(desk, content, where)
