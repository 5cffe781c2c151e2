"""The painted eyes look towards the pointer, checked pixel by pixel on the screen."""

import math
import os
import re
import struct
import subprocess
import time

from rig import CaseFailed, case, expect, ini_text, TPP

# Eye centres in client pixels, as the face window paints them.
EYES = ((59, 133), (116, 132))
WHITE, PUPIL = (248, 248, 255), (0, 0, 0)
WHITE_RADIUS, PUPIL_RADIUS, PUPIL_SHIFT = 6, 3, 3.0


def single(value):
    """The nearest float to a double, as the program keeps pupil centres."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def disc(cx, cy, radius):
    """The pixels a filled circle covers: those whose point (x, y) lies within
    the radius of the centre, which keeps its fraction."""
    return [(x, y) for y in range(math.ceil(cy - radius), math.floor(cy + radius) + 1)
            for x in range(math.ceil(cx - radius), math.floor(cx + radius) + 1)
            if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius]


def expected_eyes(left, top, pointer):
    """Client pixel -> colour for both eyes: the white, then the pupil over it."""
    px, py = pointer
    pixels = {}
    for ex, ey in EYES:
        dx, dy = left + ex - px, top + ey - py
        d = math.sqrt(dx * dx + dy * dy) or 1.0
        pupil = (single(ex - PUPIL_SHIFT * (dx / d)), single(ey - PUPIL_SHIFT * (dy / d)))
        for p in disc(ex, ey, WHITE_RADIUS):
            pixels[p] = WHITE
        for p in disc(*pupil, PUPIL_RADIUS):
            pixels[p] = PUPIL
    return pixels


def sketch(wanted, seen, eye):
    """An eye's neighbourhood as text, wanted beside seen: W white, # black, . other."""
    ex, ey = eye

    def row(colours, y):
        return "".join({WHITE: "W", PUPIL: "#"}.get(colours.get((x, y)), ".")
                       for x in range(ex - 7, ex + 8))
    return "\n".join(f"{row(wanted, y)}   {row(seen, y)}" for y in range(ey - 7, ey + 8))


def eyes_box(left, top):
    """The screen's box around both eyes of a window at (left, top)."""
    x0, y0 = left + EYES[0][0] - 8, top + min(e[1] for e in EYES) - 8
    x1, y1 = left + EYES[1][0] + 9, top + max(e[1] for e in EYES) + 9
    return (x0, y0, x1 - x0, y1 - y0)


def wrong_eyes(left, top, want):
    """For wait_picture: the eye pixels (client pixels) that are not as wanted."""
    def wrong(shot):
        return [((x, y), shot.pixel(left + x, top + y), colour)
                for (x, y), colour in sorted(want.items())
                if shot.pixel(left + x, top + y) not in (colour, None)]
    return wrong


def check_eyes(desk, window, pointer, label, previous=None, timeout=10):
    """Moves the pointer, then waits until both eyes show what the rule says."""
    g = desk.geometry(window)
    left, top = g["x"], g["y"]
    want = expected_eyes(left, top, pointer)
    # Guards the table: a step that looks like the one before proves nothing.
    expect(want != previous, f"{label}: the eyes would look as they did before this step")
    desk.xdotool("mousemove", *pointer)
    shot = {}

    def wrong(picture):
        shot["last"] = picture
        return wrong_eyes(left, top, want)(picture)

    try:
        # Ticks come every 70 ms; the bound only covers a busy machine.
        desk.wait_picture(wrong, "the eyes", "eyes-" + re.sub("[^a-z0-9]+", "-", label),
                          eyes_box(left, top), timeout=timeout, interval=0.07)
    except CaseFailed as failure:
        picture = shot["last"]
        seen = {(x - left, y - top): picture.pixel(x, y)
                for y in range(top + 120, top + 146) for x in range(left + 45, left + 131)}
        pictures = "\n".join(f"eye at {eye}, wanted and seen:\n{sketch(want, seen, eye)}"
                              for eye in EYES)
        raise CaseFailed(f"{label}: pointer at {pointer}, window at ({left}, {top}): {failure}\n"
                         f"{pictures}") from None
    return want


def pointer_now(desk):
    out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=desk.env,
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"])


def start_at(desk, left, top):
    desk.write_ini(ini_text(top * TPP, left * TPP))
    process = desk.start()
    window = desk.wait_window()
    g = desk.geometry(window)
    expect((g["x"], g["y"]) == (left, top), f"the face window is at {g}, wanted ({left}, {top})")
    return process, window


def follow(desk, window, steps):
    g = desk.geometry(window)
    previous = expected_eyes(g["x"], g["y"], pointer_now(desk))
    for label, pointer in steps:
        previous = check_eyes(desk, window, pointer, label, previous)


# The face window at (400, 300): eye centres on the screen at (459, 433) and
# (516, 432). Each step differs from the one before it.
AROUND_THE_FACE = (
    ("on the first eye's centre", (459, 433)),
    ("one pixel right of the first eye's centre", (460, 433)),
    ("on the second eye's centre", (516, 432)),
    ("above the first eye on the window's top edge", (459, 300)),
    ("far away on the first eye's row", (1919, 433)),
    ("left of the face", (150, 420)),
    ("below the face", (480, 900)),
    ("right of the face", (800, 380)),
    # At this slant the first pupil reaches one pixel past the white.
    ("up and right of the first eye", (559, 371)),
    ("above the face", (500, 20)),
    ("bottom right corner of the screen", (1919, 1079)),
    ("top left corner of the screen", (0, 0)),
    ("one pixel left of the second eye's centre", (515, 432)),
)


@case
def eyes_follow_the_pointer(desk):
    """Pupils sit where the rule puts them, to the pixel, wherever the pointer is."""
    _, window = start_at(desk, 400, 300)
    follow(desk, window, AROUND_THE_FACE)


@case
def eyes_follow_over_another_window(desk):
    """The pointer over another program's window still steers the eyes."""
    _, window = start_at(desk, 400, 300)
    # ImageMagick's viewer is a plain X client, not Wine's: a blue 300 x 200 window.
    other = subprocess.Popen(
        ["display", "-geometry", "+700+350", "-size", "300x200", "xc:#3060c0"],
        env=desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        blue = (48, 96, 192)
        steps = (("over the other window, level with the eyes", (720, 433)),
                 ("over the other window, low", (980, 540)),
                 ("over the other window, high", (850, 352)))

        desk.wait_picture(lambda shot: [p for _, p in steps if shot.pixel(*p) != blue],
                          "the other window under every step's pointer", "other-window",
                          timeout=15)
        follow(desk, window, steps)
    finally:
        other.kill()
        other.wait()


@case
def eyes_follow_with_the_window_off_the_top_left(desk):
    """A window at negative coordinates: both eyes stay visible and still follow."""
    # Eye centres on the screen at (9, 13) and (66, 12).
    _, window = start_at(desk, -50, -120)
    follow(desk, window, (
        ("top left corner, above and left of both eyes", (0, 0)),
        ("on the first eye's centre", (9, 13)),
        ("between the eyes on the top edge", (37, 0)),
        ("far below", (30, 1079)),
        ("far right", (1919, 12)),
    ))


@case
def eyes_come_back_after_a_repaint(desk):
    """A repaint shows the bare picture; the next tick paints the eyes again,
    though the pointer has not moved."""
    _, window = start_at(desk, 400, 300)
    pointer = (700, 600)  # down and right: the pupils are off the picture's eyes
    check_eyes(desk, window, pointer, "before the repaint")
    for _ in range(3):
        desk.repaint(window)
        time.sleep(0.5)  # some ticks
        check_eyes(desk, window, pointer, "after a repaint")


@case
def eyes_heal_after_damage_no_repaint_announces(desk):
    """Another program draws over the eyes and the window is told nothing:
    with the pointer still, the eyes are back within about a second."""
    _, window = start_at(desk, 400, 300)
    pointer = (700, 600)
    want = check_eyes(desk, window, pointer, "before the damage")
    desk.spoil(window, [(ex - 7, ey - 7, 15, 15) for ex, ey in EYES])
    desk.wait_picture(wrong_eyes(400, 300, want), "the eyes back after the damage", "healed",
                      eyes_box(400, 300), timeout=5, interval=0.07)


@case(openbox=True)
def eyes_keep_ticking_during_a_drag(desk):
    """While the button is held the window moves, and the timer still ticks:
    eyes spoiled in the middle of the drag come back before the release."""
    _, window = start_at(desk, 400, 300)
    grab = (400 + 86, 300 + 200)
    desk.xdotool("mousemove", *grab)
    desk.xdotool("mousedown", 1)
    try:
        desk.xdotool("mousemove", grab[0] + 50, grab[1] + 30)
        where = (450, 330)
        desk.wait_geometry(window, (*where, 173, 250))
        want = expected_eyes(*where, (grab[0] + 50, grab[1] + 30))
        desk.wait_picture(wrong_eyes(*where, want), "the eyes during the drag", "dragging",
                          eyes_box(*where), timeout=5, interval=0.07)
        desk.spoil(window, [(ex - 7, ey - 7, 15, 15) for ex, ey in EYES])
        desk.wait_picture(wrong_eyes(*where, want), "the eyes back during the drag", "healed",
                          eyes_box(*where), timeout=5, interval=0.07)
    finally:
        desk.xdotool("mouseup", 1)
