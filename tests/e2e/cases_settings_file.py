"""What a save does to the settings file beyond its two entries, on the real
program: a kill at any moment of the double-click, files in UTF-16, a file
nobody may write, and a program whose name ends as if it had been deleted."""

import os
import re
import shutil
import signal

from cases_settings import end_by_double_click, expect_saved, ini_entries, set_ini, start_at
from rig import SECTION, case, expect

# A position a twip off the window's place, so that a double-click has new
# texts to write (a file that holds them already is not written).
HELD = ("Top=301", "Left=449")
HELD_AT = (30, 20)
SAVED = ("Top=300", "Left=450")
OTHERS = ("; kept", "[Other]", "Name=caf\u00e9 \u9854")


def text(*lines, end="\r\n"):
    return "".join(line + end for line in lines)


def position(data):
    """Top and Left of the program's section, as the file has them."""
    entries, ours, found = ini_entries(data), False, {}
    for entry in entries:
        if entry[0] == "[]":
            ours = entry[1].lower() == SECTION[1:-1].lower()
        elif ours and len(entry) == 2 and entry[0].lower() in ("top", "left"):
            found.setdefault(entry[0].lower(), entry[1])
    return found.get("top"), found.get("left")


# A kill at any moment of a double-click ---------------------------------------

# What a save may call: every moment of one is one of these.
SAVE_CALLS = ("openat", "read", "write", "pwrite64", "fstat", "newfstatat", "lseek", "fsync",
              "fdatasync", "fchmod", "fchown", "flistxattr", "listxattr", "getxattr",
              "fsetxattr", "fremovexattr", "fallocate", "ftruncate", "flock", "linkat",
              "link", "rename", "renameat", "renameat2", "unlink", "unlinkat", "close",
              "faccessat", "faccessat2", "readlink", "readlinkat", "lstat", "rt_sigprocmask",
              "exit_group")
STRACE_LINE = re.compile(r"^(?:\d+ +)?([a-z0-9_]+)\(")
SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT)
STAGING = ".VorlaneSkellup.ini.new"


def traced(desk, log, inject=None):
    """Starts the program under strace, which logs its calls of SAVE_CALLS
    and, with inject (call, signal, n), sends the signal as the call is made
    for the nth time."""
    args = ["-qq", "-o", log, "-e", "trace=" + ",".join(SAVE_CALLS), "-e", "signal=none"]
    if inject:
        call, number, nth = inject
        args += ["-e", f"inject={call}:signal={int(number)}:when={nth}"]
    return desk.start("strace", args=[*args, "--", desk.program_file])


def calls(log):
    """How many times each call was made so far."""
    counts = {}
    with open(log, errors="replace") as f:
        for line in f:
            match = STRACE_LINE.match(line)
            if match:
                counts[match.group(1)] = counts.get(match.group(1), 0) + 1
    return counts


@case(hosts=("x11",))
def a_kill_at_any_moment_of_a_double_click_leaves_one_position(desk):
    """Killed at each call its double-click makes, by SIGKILL and by each of
    SIGTERM, SIGINT, SIGHUP and SIGQUIT in turn, the program leaves the old
    position or the new one, never Top of one and Left of the other; a later
    save leaves nothing beside the settings file."""
    content = text(*OTHERS[:1], SECTION, *HELD, *OTHERS[1:]).encode()
    old, new = position(content), position(text(SECTION, *SAVED).encode())

    # Where the double-click's calls lie: counted before it and at the end.
    set_ini(desk, content)
    log = os.path.join(desk.dir, "reference.strace")
    process = traced(desk, log)
    window = desk.wait_window()
    desk.wait_geometry(window, (*HELD_AT, 173, 250))
    before = calls(log)
    end_by_double_click(desk, process, HELD_AT)
    after = calls(log)
    moments = [(call, nth) for call in sorted(after)
               for nth in range(before.get(call, 0) + 1, after[call] + 1)]
    expect(position(desk.read_ini()) == new, f"saved {desk.read_ini()!r}")
    expect(len(moments) > 5, f"the double-click made only {moments}")

    for i, (call, nth) in enumerate(moments):
        for number in (signal.SIGKILL, SIGNALS[i % len(SIGNALS)]):
            what = f"{signal.Signals(number).name} at {call} #{nth}"
            set_ini(desk, content)
            log = os.path.join(desk.dir, f"kill-{i}-{int(number)}.strace")
            process = traced(desk, log, (call, number, nth))
            window = desk.wait_window()
            desk.wait_geometry(window, (*HELD_AT, 173, 250))
            g = desk.geometry(window)
            desk.double_click(g["x"] + 86, g["y"] + 200)
            desk.wait_exit(process, timeout=30)
            saved = position(desk.read_ini() or b"")
            expect(saved in (old, new), f"{what}: the file holds {saved}: {desk.read_ini()!r}")
            left = set(os.listdir(desk.folder)) - {desk.exe_name, "VorlaneSkellup.ini"}
            expect(left <= {STAGING}, f"{what}: left beside the settings file: {left}")

    # A save that is not killed removes what a killed one left.
    set_ini(desk, content)
    process, _ = start_at(desk, HELD_AT, what="after the kills")
    end_by_double_click(desk, process, HELD_AT)
    expect_saved(desk, content, HELD_AT)
    left = set(os.listdir(desk.folder)) - {desk.exe_name, "VorlaneSkellup.ini"}
    expect(not left, f"left beside the settings file after a save: {left}")


# Files in UTF-16 ----------------------------------------------------------------

ENCODINGS = [
    # name, codec with its mark, line end
    ("UTF-16 LE, CRLF", "utf-16-le", "\r\n"),
    ("UTF-16 BE, CRLF", "utf-16-be", "\r\n"),
    ("UTF-16 LE, LF", "utf-16-le", "\n"),
]


@case
def a_utf16_settings_file_places_the_face_and_stays_utf16(desk):
    """A settings file as Notepad saves "Unicode" places the face, and the
    double-click writes the position into it in its own encoding and line
    ends (Windows: CRLF), the rest of it kept."""
    for name, codec, end in ENCODINGS:
        content = ("\ufeff" + text(OTHERS[0], SECTION, *HELD, *OTHERS[1:], end=end)).encode(codec)
        set_ini(desk, content)
        process, _ = start_at(desk, HELD_AT, what=name)
        end_by_double_click(desk, process, HELD_AT)
        data = desk.read_ini()
        expect(data[:2] == content[:2] and len(data) % 2 == 0,
               f"{name}: no longer UTF-16 of that order: {data!r}")
        saved = data.decode(codec)
        # Windows' profile functions lay the whole file out anew, with CRLF.
        end = "\r\n" if desk.host == "wine" else end
        other_ends = saved.replace(end, "")
        expect("\r" not in other_ends and "\n" not in other_ends,
               f"{name}: line ends of another kind: {saved!r}")
        expect(position(saved.encode()) == position(text(SECTION, *SAVED).encode()),
               f"{name}: saved {saved!r}")
        for line in OTHERS:
            expect(line + end in saved, f"{name}: {line!r} lost: {saved!r}")


# A file nobody may write ---------------------------------------------------------

@case(hosts=("x11",))
def a_settings_file_nobody_may_write_stays_even_for_root(desk):
    """A settings file without a write bit for anyone is not written, even by
    a program that runs as root, as Windows keeps a read-only file even for
    its administrators; the double-click still ends the program."""
    content = text(SECTION, *HELD).encode()
    for mode in (0o444, 0o400):
        set_ini(desk, content)
        os.chmod(desk.ini_unix, mode)
        process, _ = start_at(desk, HELD_AT, what=f"mode {mode:o}")
        end_by_double_click(desk, process, HELD_AT)
        expect(desk.read_ini() == content, f"mode {mode:o}: the file became {desk.read_ini()!r}")
        expect(os.stat(desk.ini_unix).st_mode & 0o7777 == mode, f"mode {mode:o} changed")


# A name that ends as if deleted --------------------------------------------------

@case(hosts=("x11",))
def a_program_named_as_if_deleted_keeps_its_own_settings_file(desk):
    """The mark "/proc/self/exe" gives a deleted program is left off only
    where the program really was deleted: "Face (deleted)" keeps its own
    settings file, and a "Face" deleted while it runs saves into Face.ini."""
    for name, delete, settings in (("Face (deleted)", False, "Face (deleted).ini"),
                                   ("Face", True, "Face.ini")):
        for leftover in os.listdir(desk.folder):
            if leftover.endswith(".ini"):
                os.unlink(os.path.join(desk.folder, leftover))
        program = os.path.join(desk.folder, name)
        shutil.copy(desk.program_file, program)
        process = desk.start(program)
        window = desk.wait_window()
        g = desk.geometry(window)
        if delete:
            os.unlink(program)
        desk.double_click(g["x"] + 86, g["y"] + 200)
        code = desk.wait_exit(process)
        expect(code == 0, f"{name}: ended with {code}")
        made = sorted(n for n in os.listdir(desk.folder) if n.endswith(".ini"))
        expect(made == [settings], f"{name}: settings files {made}, wanted {settings!r}")
        if not delete:
            os.unlink(program)
