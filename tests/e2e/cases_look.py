"""The face as a user of a Wayland desktop sees it: read from the
compositor's own screenshots (X sees only X windows), it is cut to its
outline over native windows, whatever they show and wherever the face is
dragged, and stays above a native window that is activated and raised."""

import re
import time

from cases_outline import (BLACK, EYE_REACH, EYES, PRESS_POINTS, expect_outline_over_backdrop,
                           start_at_start)
from cases_wayland import LEFT, ON_THE_FACE, TOP
from cases_eyes import start_at
from rig import FACE_H, FACE_W, CaseFailed, case, expect, load_face, wait_for

# Colours for the native window beneath, none of them in the picture.
GREEN, PURPLE, BLUE = (0, 160, 80), (200, 60, 160), (40, 90, 220)
# What lies round the face window that is checked too: a stale or black box
# would show there first after a drag.
MARGIN = 12
DRAG = (220, 40)  # within the screen, clear of GNOME's top bar and hot corner


def outline_wrong(left, top, below, face, elsewhere=()):
    """For wait_picture: the pixels of the face window's rectangle (and of
    a margin round it) that are not the picture where it is not black and
    what lies below elsewhere, as ((x, y) from the window's corner, seen,
    wanted); the eyes, which follow the pointer, are left out. below: a
    colour, or a picture of the screen without the face. elsewhere: further
    boxes (left, top, width, height) that must show what lies below."""
    def under(x, y):
        return below if isinstance(below, tuple) else below.pixel(x, y)

    def wrong(shot):
        found = []
        for y in range(-MARGIN, FACE_H + MARGIN):
            for x in range(-MARGIN, FACE_W + MARGIN):
                seen, wanted = shot.pixel(left + x, top + y), under(left + x, top + y)
                inside = 0 <= x < FACE_W and 0 <= y < FACE_H
                own = face[y][x] if inside else BLACK
                if any((x - ex) ** 2 + (y - ey) ** 2 <= EYE_REACH ** 2 for ex, ey in EYES):
                    continue  # the eyes follow the pointer
                if own == BLACK:
                    good = seen == wanted
                else:
                    good, wanted = seen == own, own
                if not good:
                    found.append(((x, y), seen, wanted))
        for bx, by, bw, bh in elsewhere:
            found += [((x - left, y - top), shot.pixel(x, y), under(x, y))
                      for y in range(by, by + bh) for x in range(bx, bx + bw)
                      if shot.pixel(x, y) != under(x, y) and not (
                          left <= x < left + FACE_W and top <= y < top + FACE_H)]
        return found
    return wrong


def outline_box(where, elsewhere=()):
    """The box of the screen the outline's check reads."""
    left, top = where[0] - MARGIN, where[1] - MARGIN
    right, bottom = where[0] + FACE_W + MARGIN, where[1] + FACE_H + MARGIN
    for bx, by, bw, bh in elsewhere:
        left, top = min(left, bx), min(top, by)
        right, bottom = max(right, bx + bw), max(bottom, by + bh)
    return left, top, right - left, bottom - top


def expect_outline(desk, where, below, label, elsewhere=()):
    what = below if isinstance(below, tuple) else "the screen without it"
    desk.wait_picture(outline_wrong(*where, below, load_face(), elsewhere),
                      f"{label}: the face cut to its outline over {what} "
                      "((x, y) from its corner, seen, wanted)",
                      "look-" + label.replace(" ", "-").replace(",", ""),
                      outline_box(where, elsewhere), timeout=15, interval=0.3, shoot=desk.seen)


def x_depth(desk):
    found = re.search(r"Depth: *([0-9]+)", desk.x("xwininfo", "-id", desk.face_window).stdout)
    return int(found.group(1)) if found else None


def expect_look(desk, where, below, label, elsewhere=()):
    """The outline from the compositor's screenshot; where it gives none
    (KWin 6 without /dev/dri), what KWin holds: the face above the native
    windows, where it should be, with alpha (KWin 5's word, or else the
    depth of its X visual, which KWin 6's scripts do not tell)."""
    if desk.gives_screenshots():
        expect_outline(desk, where, below, label, elsewhere)
        return
    state = {}

    def wrong():
        windows = desk.kwin_windows()
        faces = [i for i, w in enumerate(windows) if w["resourceClass"].lower() == "vorlaneskellup"]
        natives = [i for i, w in enumerate(windows) if w["caption"] == "native"]
        found = []
        if len(faces) != 1:
            found.append(f"{len(faces)} face windows")
        else:
            face = windows[faces[0]]
            if natives and max(natives) > faces[0]:
                found.append("a native window above the face")
            if face["geometry"] != (*where, FACE_W, FACE_H):
                found.append(f"the face at {face['geometry']}")
            # KWin 6's scripts tell nothing of alpha: X tells of the visual.
            if face["alpha"] is False or (face["alpha"] is None and x_depth(desk) != 32):
                found.append("the face without alpha")
        state["windows"], state["wrong"] = windows, found
        return not found
    try:
        wait_for(wrong, 10, "KWin's windows")
    except CaseFailed:
        raise CaseFailed(f"{label}: {state['wrong']} (KWin gives no screenshot: "
                         f"{desk.no_screenshots}; its windows, bottom first: "
                         f"{state['windows']})") from None


def drag_face(desk, start, delta, steps=6):
    desk.point_at_x_window(*start)
    desk.mover.send("button", 1)
    for i in range(1, steps + 1):
        desk.move(start[0] + delta[0] * i // steps, start[1] + delta[1] * i // steps)
    desk.mover.send("button", 0)


@case(variants=("kwin", "gnome"))
def face_shows_what_lies_below_its_cut_outs(desk):
    """Over the desktop at the start, over a native window mapped after it,
    after what that window shows changes, after a drag (no trail where the
    face was) and once the native window is activated and raised by a
    click: the picture within the outline, what lies below everywhere else."""
    expect(all(c not in row for row in load_face() for c in (PURPLE, BLUE)),
           "a colour for the native window is in the picture")
    desk.leave_overview_for_good()
    desktop = desk.seen("desktop", outline_box((LEFT, TOP))) if desk.gives_screenshots() else None
    process, window = start_at(desk, LEFT, TOP)
    expect_look(desk, (LEFT, TOP), desktop, "at the start")
    native = desk.open_native_window(PURPLE)
    expect_look(desk, (LEFT, TOP), PURPLE, "over a native window mapped after it")
    native.fill(BLUE)
    expect_look(desk, (LEFT, TOP), BLUE, "once what lies below changed")
    drag_face(desk, ON_THE_FACE, DRAG)
    # Where the drag took it (the drags' own cases check how far).
    wait_for(lambda: desk.geometry(window)["x"] > LEFT + DRAG[0] // 2, 10, "the drag")
    g = desk.geometry(window)
    moved = (g["x"], g["y"])
    expect_look(desk, moved, BLUE, "after a drag", elsewhere=((LEFT, TOP, FACE_W, FACE_H),))
    # A click on the native window beside the face activates and raises it.
    presses = len(native.presses())
    desk.move(LEFT - 100, TOP + 300)
    desk.xdotool("click", 1)
    wait_for(lambda: len(native.presses()) > presses, 10, "the native window to get the click")
    expect_look(desk, moved, BLUE, "above the native window activated and raised")
    expect(process.poll() is None, f"the program ended with {process.poll()}")
    expect(desk.said() == b"", f"the program said {desk.said()!r}")


# The first version of each compositor whose XWayland windows let clicks
# on their cut-outs through, as measured (the README says the same). Under
# KWin 5.27 and GNOME Shell 43 nothing the program can do lets them through.
CLICKS_PASS_FROM = {"kwin": (6, 3), "gnome": (48,)}


@case(variants=("kwin", "gnome"))
def clicks_on_the_cut_outs_reach_the_native_window_below(desk):
    """A click on a pixel the outline cuts away goes to the native window
    beneath, at that pixel, where the compositor lets it; where it does not
    (the older ones), none does, as the README says. Either way a click on
    the face is the face's, and the face stays where it is."""
    version = desk.version()
    passes = version >= CLICKS_PASS_FROM[desk.compositor]
    beside = (LEFT - 60, TOP + 100)
    native = desk.open_native_window(GREEN)
    process, window = start_at(desk, LEFT, TOP)
    desk.leave_overview_for_good()
    expect_look(desk, (LEFT, TOP), GREEN, "at the start")

    def click(x, y):
        """Where the native window got the click, None for nowhere. (GTK may
        tell of one press twice: the presses of one click are one.)"""
        seen = len(native.presses())
        desk.move(x, y)
        time.sleep(0.4)  # as a user points, then clicks: the eyes have looked there
        desk.xdotool("click", 1)
        time.sleep(1)
        # Far enough apart for no double-click on the face.
        desk.move(*beside)
        time.sleep(0.5)
        got = set(native.presses()[seen:])
        return got.pop() if len(got) == 1 else (sorted(got) or None)

    # Where the native window is: from a click beside the face.
    # (mutter 43 may let the first press after the face's start go nowhere.)
    first = click(*beside)
    first = first if isinstance(first, tuple) else click(*beside)
    expect(isinstance(first, tuple), f"a click beside the face reached the native window at "
                                     f"{first} (it said {native.said()[-4:]})")
    origin = (beside[0] - first[0], beside[1] - first[1])
    wrong = []
    for (x, y), through in PRESS_POINTS:
        got = click(LEFT + x, TOP + y)
        want = (LEFT + x - origin[0], TOP + y - origin[1]) if through and passes else None
        if got != want:
            wrong.append(((x, y), got, want))
    told = "" if passes else (f" (under {desk.compositor} {version}, older than "
                              f"{CLICKS_PASS_FROM[desk.compositor]}, none was to pass)")
    expect(not wrong, "clicks at (x, y) from the face's corner reached the native window at "
                      f"(got, wanted; None for none): {wrong}{told}")
    desk.wait_geometry(window, (LEFT, TOP, FACE_W, FACE_H))
    expect(process.poll() is None, f"the program ended with {process.poll()}")


@case(hosts=("x11",))
def face_on_a_visual_with_alpha_is_the_picture_within_its_outline(desk):
    """In a Wayland session the face is made on a 32-bit visual with alpha:
    on an X server of its own, which shows such a window's colours as they
    are, it is still the picture within its outline and the window beneath
    outside it, in the right colours."""
    desk.env["XDG_SESSION_TYPE"] = "wayland"
    process, window = start_at_start(desk)
    desk.face_window = window
    expect(x_depth(desk) == 32, f"the face window's depth is {x_depth(desk)}")
    expect_outline_over_backdrop(desk, process, window)
