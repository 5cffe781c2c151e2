"""Where the face window comes up from what the settings file holds, and what
a double-click leaves in that file, on the real program."""

import os
import subprocess

from rig import (FACE_H, FACE_W, SECTION, TPP, CaseFailed, case, expect, load_face,
                 wrong_face_pixels)

OUR_SECTION = SECTION[1:-1].lower()
# The window is created at 1380, 2235 twips; start-up then moves it.
CREATED_AT = (92, 149)
# 28800 \ 2 - 2595 \ 2 = 13103 twips, 873.53 pixels.
FIRST_START = (874, 0)
# Points on the face, clear of the eyes, in client pixels: one of them is on
# the screen for a window partly beyond its edges.
FACE_POINTS = ((86, 200), (86, 20), (86, 240), (20, 130), (160, 130))
EYES = ((59, 133), (116, 132))


def ini_bytes(*lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


def ini_entries(data):
    """The file as the profile functions see it: blank lines and spaces
    around "=" do not count."""
    entries = []
    for line in data.decode("latin-1").splitlines():
        line = line.strip()
        if not line:
            continue
        if line.startswith("[") and line.endswith("]"):
            entries.append(("[]", line[1:-1].strip()))
        elif "=" in line and not line.startswith(";"):
            key, value = line.split("=", 1)
            entries.append((key.strip(), value.strip()))
        else:
            entries.append((line,))
    return entries


def other_sections(entries):
    """Every entry outside the program's own section, in order."""
    kept, ours = [], False
    for entry in entries:
        if entry[0] == "[]":
            ours = entry[1].lower() == OUR_SECTION
        if not ours:
            kept.append(entry)
    return kept


def expect_saved(desk, before, where, tpp=TPP):
    """The file holds the program's section once, with one Top and one Left
    in twips matching where the window is, and all else it held before."""
    data = desk.read_ini()
    expect(data is not None, "no settings file after the double-click")
    entries = ini_entries(data)
    headers = [i for i, e in enumerate(entries) if e[0] == "[]" and e[1].lower() == OUR_SECTION]
    expect(len(headers) == 1, f"the program's section {len(headers)} times in {data!r}")
    own = []
    for entry in entries[headers[0] + 1:]:
        if entry[0] == "[]":
            break
        own.append(entry)
    saved, order = {}, []
    for name in ("top", "left"):
        found = [i for i, e in enumerate(own) if len(e) == 2 and e[0].lower() == name]
        expect(len(found) == 1, f"{name} is {len(found)} times in the section: {data!r}")
        saved[name] = own[found[0]][1]
        order.append(found[0])
    want = {"top": str(where[1] * tpp), "left": str(where[0] * tpp)}
    expect(saved == want, f"saved {saved}, the window is at {where}: {data!r}")
    if not has_position(before):
        expect(order[0] < order[1], f"Left written before Top: {data!r}")
    old = other_sections(ini_entries(before)) if before else []
    expect(other_sections(entries) == old, f"other sections changed: {before!r} -> {data!r}")


def has_position(content):
    """Whether the program's section of this file names Top or Left."""
    ours = False
    for entry in ini_entries(content or b""):
        if entry[0] == "[]":
            ours = entry[1].lower() == OUR_SECTION
        elif ours and len(entry) == 2 and entry[0].lower() in ("top", "left"):
            return True
    return False


def set_ini(desk, content):
    """The settings file holds content; None: there is none."""
    try:
        os.unlink(desk.ini_unix)
    except FileNotFoundError:
        pass
    if content is not None:
        desk.write_ini(content)


def start_at(desk, where, size=(FACE_W, FACE_H), what=""):
    """Starts the program and waits for its window at where, of this size."""
    process = desk.start()
    window = desk.wait_window()
    try:
        desk.wait_geometry(window, (*where, *size))
    except CaseFailed as failure:
        raise CaseFailed(f"{what}: {failure}") from None
    return process, window


def end_by_double_click(desk, process, where):
    """Double-clicks a point of the face that is on the screen."""
    point = None
    for x, y in FACE_POINTS:
        if 0 <= where[0] + x < desk.width and 0 <= where[1] + y < desk.height:
            point = (where[0] + x, where[1] + y)
            break
    expect(point, f"no point of a window at {where} is on the screen")
    desk.double_click(*point)
    code = desk.wait_exit(process, timeout=15)
    expect(code == 0, f"the program ended with {code}")


def place_and_save(desk, content, where, size=(FACE_W, FACE_H), tpp=TPP):
    """Starts with this settings file, checks where the window came up, ends
    the program with a double-click and checks what it saved."""
    where = desk.placed(where, size)
    set_ini(desk, content)
    process, _ = start_at(desk, where, size, f"with {content!r}")
    end_by_double_click(desk, process, where)
    expect_saved(desk, content, where, tpp)


def ini_files(desk):
    """Every .ini file where the program could write, with its size and time."""
    found = {}
    for folder, _, names in os.walk(desk.drive):
        for name in names:
            if name.lower().endswith(".ini"):
                path = os.path.join(folder, name)
                info = os.lstat(path)
                found[path] = (info.st_size, info.st_mtime_ns)
    return found


def expect_shows_face(desk, where, name):
    desk.wait_picture(wrong_face_pixels(where, FACE_POINTS), f"the face at {where}", name)


PLACEMENT_ROWS = [
    # settings file, where the window comes up (x, y)
    (None, FIRST_START),
    (ini_bytes(SECTION, "Top=120"), (0, 8)),
    (ini_bytes(SECTION, "Top=abc", "Left=300"), (20, 0)),
    (ini_bytes(SECTION, "Top=-30", "Left=450px"), (30, -2)),
    (ini_bytes(SECTION, "Left=600"), (40, 0)),
    (ini_bytes(SECTION, "Top="), FIRST_START),
    (ini_bytes("[Other]", "Top=300", "Left=450"), FIRST_START),
    (ini_bytes("[VORLANE SKELLUP]", "top=300", "LEFT=450"), (30, 20)),
    # Half a pixel goes to the even neighbour: 2.5 -> 2, 3.5 -> 4, -1.5 -> -2, -0.5 -> 0.
    (ini_bytes(SECTION, "Top=37.5", "Left=52.5"), (4, 2)),
    (ini_bytes(SECTION, "Top=-22.5", "Left=-7.5"), (0, -2)),
    # Beyond the screen's edges, applied unchanged.
    (ini_bytes(SECTION, "Top=15000", "Left=27000"), (1800, 1000)),
    (ini_bytes(SECTION, "Top=-1500", "Left=-1200"), (-80, -100)),
]


@case(openbox=True)
def placement_from_the_settings_file(desk):
    """Each settings file puts the window where its texts say, and the
    double-click saves where it is."""
    for content, where in PLACEMENT_ROWS:
        place_and_save(desk, content, where)


@case
def saved_off_every_monitor_starts_as_a_first_start(desk):
    """A face saved where none of it is on the screen now (a monitor since
    unplugged) comes up at the top centre, as at a first start; the file
    keeps the saved place until the double-click saves the new one."""
    for top, left in ((300000, 300000), (30000, 60000), (-3750, 0), (0, 28800)):
        content = ini_bytes(SECTION, f"Top={top}", f"Left={left}")
        set_ini(desk, content)
        process, _ = start_at(desk, FIRST_START, what=f"with {content!r}")
        expect_shows_face(desk, FIRST_START, "shown")
        expect(desk.read_ini() == content, f"the settings file changed: {desk.read_ini()!r}")
        end_by_double_click(desk, process, FIRST_START)
        expect_saved(desk, content, FIRST_START)


SAVING_ROWS = [
    # settings file, where the window comes up, the file after the double-click
    (ini_bytes("; the face's settings", "[Other]", "Top=1", "Left=2", "",
               "[vorlane SKELLUP]", "Colour = blue", "left=452", "; kept", "tOP=301", "",
               "[Tail]", "Note=x"),
     (30, 20),
     ini_bytes("; the face's settings", "[Other]", "Top=1", "Left=2",
               "[vorlane SKELLUP]", "Colour=blue", "left=450", "; kept", "tOP=300",
               "[Tail]", "Note=x")),
    (ini_bytes(SECTION, "Colour=blue", "[Tail]", "Note=x"),
     FIRST_START,
     ini_bytes(SECTION, "Colour=blue", "Top=0", "Left=13110", "[Tail]", "Note=x")),
]


@case
def saving_keeps_the_rest_of_the_file(desk):
    """The double-click updates Top and Left where they are, in their
    spelling, adds them Top first where they are missing, and leaves other
    sections, keys and comments alone."""
    for content, where, after in SAVING_ROWS:
        set_ini(desk, content)
        process, _ = start_at(desk, where, what=f"with {content!r}")
        end_by_double_click(desk, process, where)
        saved = desk.read_ini()
        expect(saved is not None and ini_entries(saved) == ini_entries(after),
               f"from {content!r} the double-click left {saved!r}")


UNUSABLE_ROWS = [
    # settings file, where the window comes up
    (ini_bytes(SECTION, "Top=1e40", "Left=300"), (20, CREATED_AT[1])),
    (ini_bytes(SECTION, "Top=99999999999", "Left=300"), (20, CREATED_AT[1])),
    (ini_bytes(SECTION, "Top=1e400", "Left=300"), (20, CREATED_AT[1])),
    (ini_bytes(SECTION, "Top=300", "Left=1e40"), (CREATED_AT[0], 20)),
    # 32768 pixels is more than a window position holds.
    (ini_bytes(SECTION, "Top=300", "Left=491520"), (CREATED_AT[0], 20)),
    (ini_bytes(SECTION, "Top=1e40", "Left=-1e40"), CREATED_AT),
]


@case
def unusable_value_keeps_the_created_coordinate(desk):
    """A saved text that gives no window position leaves that coordinate
    where the window was created; the other one is applied."""
    for content, where in UNUSABLE_ROWS:
        set_ini(desk, content)
        process, _ = start_at(desk, where, what=f"with {content!r}")
        expect_shows_face(desk, where, "shown")
        end_by_double_click(desk, process, where)
        expect_saved(desk, content, where)


# Folders no ANSI code page spells; on Linux also one of any case, and one
# whose name is bytes that are not UTF-8.
FOLDER_NAMES = {
    "wine": ["\u9854 \u041b\u0438\u0446\u043e"],  # 顔 Лицо
    "x11": ["\u9854 \u041b\u0438\u0446\u043e", "MiXeD cAsE (Face)", b"Gesicht f\xfcr alle"],
}


@case
def settings_in_a_folder_named_outside_the_code_page(desk):
    """Installed in a folder whose name no ANSI code page spells, the program
    still saves beside itself and restores from there."""
    for name in FOLDER_NAMES[desk.host]:
        desk.install(desk.program_file, name)
        before = ini_files(desk)
        place_and_save(desk, None, FIRST_START)
        place_and_save(desk, ini_bytes(SECTION, "Top=1500", "Left=3000"), (200, 100))
        new = sorted(set(ini_files(desk)) - set(before))
        expect(new == [desk.ini_unix], f"in {name!r}: new settings files: {new}")


UNWRITABLE_ROWS = [
    # what is made immutable, settings file, where the window comes up; the
    # texts are a twip off the window's place, so a save has something to
    # write (the profile functions skip a write of the text already there)
    ("file", ini_bytes(SECTION, "Top=301", "Left=449"), (30, 20)),
    ("folder", None, FIRST_START),
]


def chattr(flag, path):
    subprocess.run(["chattr", flag, path], check=True, timeout=30)


@case
def settings_file_that_cannot_be_written(desk):
    """Where the settings file cannot be written, the double-click still ends
    the program, nothing lands elsewhere, and the next start works."""
    for locked, content, where in UNWRITABLE_ROWS:
        set_ini(desk, content)
        target = desk.ini_unix if locked == "file" else os.path.dirname(desk.ini_unix)
        # The Linux program keeps the settings of a copy in a folder it can't
        # write in ~/.config: the home is locked too.
        targets = [target] + ([desk.env["HOME"]] if locked == "folder" and desk.host == "x11"
                              else [])
        before = ini_files(desk)
        for path in targets:
            chattr("+i", path)
        try:
            for round_trip in range(2):
                what = f"{locked} immutable, round {round_trip}"
                process, _ = start_at(desk, where, what=what)
                end_by_double_click(desk, process, where)
                expect(desk.read_ini() == content, f"{what}: settings file {desk.read_ini()!r}")
                after = ini_files(desk)
                expect(after == before, f"{what}: .ini files changed: "
                       f"{sorted(set(after.items()) ^ set(before.items()))}")
        finally:
            for path in targets:
                chattr("-i", path)


BACKDROP = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def show_backdrop(desk, x, y, width, height):
    """A window of one colour, for the face's outline to show against."""
    colour = "#%02x%02x%02x" % BACKDROP
    desk.processes.append(subprocess.Popen(
        ["display", "-borderwidth", "0", "-geometry", f"+{x}+{y}", "-size",
         f"{width}x{height}", f"xc:{colour}"], env=desk.env,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    corners = ((x, y), (x + width - 1, y + height - 1))
    desk.wait_picture(lambda shot: [p for p in corners if shot.pixel(*p) != BACKDROP],
                      "the backdrop to show", "backdrop", timeout=20)


def near_eye(x, y):
    return any(abs(x - ex) <= 8 and abs(y - ey) <= 8 for ex, ey in EYES)


@case
def face_window_at_120_dpi(desk):
    """At 12 twips a pixel the client area is 216 x 312: the picture sits
    unscaled at its top-left, the rest is the white background and belongs
    to the outline; positions are worked out at 12 twips a pixel."""
    desk.set_dpi(120)
    size = (216, 312)  # 2595 / 12 = 216.25, 3750 / 12 = 312.5 -> 312
    # (1920 * 12) \ 2 - 2592 \ 2 = 10224 twips
    where = (852, 0)
    show_backdrop(desk, where[0] - 20, 0, size[0] + 40, size[1] + 30)
    set_ini(desk, None)
    process, _ = start_at(desk, where, size, "first start at 120 DPI")
    face = load_face()

    def wrong_pixels(shot):
        wrong = []
        for y in range(size[1]):
            for x in range(size[0]):
                if x < FACE_W and y < FACE_H:
                    if near_eye(x, y):
                        continue
                    want = BACKDROP if face[y][x] == BLACK else face[y][x]
                else:
                    want = WHITE
                seen = shot.pixel(where[0] + x, where[1] + y)
                if seen != want:
                    wrong.append(((x, y), seen, want))
        return wrong

    desk.wait_picture(wrong_pixels, "the face drawn at 120 DPI (client pixels: seen, wanted)",
                      "face-120dpi")
    end_by_double_click(desk, process, where)
    expect_saved(desk, None, where, tpp=12)
    # 450 / 12 = 37.5 -> 38, 300 / 12 = 25
    place_and_save(desk, ini_bytes(SECTION, "Top=300", "Left=450"), (38, 25), size, tpp=12)
