"""The eyes follow the pointer on Wayland desktops (KWin, GNOME Shell), where
the program runs through XWayland: over X11 windows as on X, and over
native Wayland windows and the desktop by the desktop's own route (a KWin
script, the program's shell extension). Without a route, they follow over
X11 windows as they always did."""

import os
import re
import signal
import subprocess
import sys
import threading
import time

import wayland_rig
from cases_eyes import EYES, eyes_box, expected_eyes, sketch, start_at, wrong_eyes
from rig import HERE, ON_FACE, CaseFailed, case, double_click_and_wait, expect, wait_for

LEFT, TOP = 400, 300  # the face window; eye centres at (459, 433) and (516, 432)
ON_THE_FACE = (LEFT + ON_FACE[0], TOP + ON_FACE[1])
# Fewer differing pixels than this, and eyes that did not move could pass.
CLEARLY = 10

# Places off the face, none near the top left corner (GNOME's hot corner
# opens the overview), all even (where XWayland is scaled by 2, it has only
# the even ones). The pupils of each differ clearly from those of the
# step before and from those of ON_THE_FACE, the last place XWayland saw.
AWAY_FROM_THE_FACE = (
    ("left of the face", (150, 420)),
    ("above the face", (500, 80)),
    ("right of the face", (900, 380)),
    ("bottom left", (100, 760)),
    ("up and right", (1200, 100)),
    ("up and left", (120, 150)),
)


def differing(want, other):
    return sum(colour != other.get(p) for p, colour in want.items())


def eyes_at(desk, window, pointer, label, before=()):
    """Waits until both eyes look as the rule says for the pointer at
    pointer; fails first if they would look like any of before (the step
    before it, where XWayland last saw the pointer), which proves nothing."""
    want = expected_eyes(LEFT, TOP, pointer)
    for other in before:
        expect(differing(want, other) >= CLEARLY,
               f"{label}: the eyes would look almost as they did before this step")
    shot = {}

    def wrong(picture):
        shot["last"] = picture
        return wrong_eyes(LEFT, TOP, want)(picture)

    try:
        desk.wait_picture(wrong, "the eyes", "eyes-" + label.replace(" ", "-"),
                          eyes_box(LEFT, TOP), timeout=10, interval=0.07)
    except CaseFailed as failure:
        picture = shot["last"]
        seen = {(x - LEFT, y - TOP): picture.pixel(x, y)
                for y in range(TOP + 120, TOP + 146) for x in range(LEFT + 45, LEFT + 131)}
        eyes = "\n".join(f"eye at {eye}, wanted and seen:\n{sketch(want, seen, eye)}"
                         for eye in EYES)
        raise CaseFailed(f"{label}: pointer at {pointer}: {failure}\n{eyes}") from None
    return want


def start_face(desk):
    """The face at (LEFT, TOP), the pointer on it, the eyes looking there."""
    process, window = start_at(desk, LEFT, TOP)
    desk.point_at_x_window(*ON_THE_FACE)
    return process, window, eyes_at(desk, window, ON_THE_FACE, "on the face")


# What the README tells users to run once: it enables the extension their
# shell loads, and the other one for the day their GNOME is upgraded.
README_ENABLE = ("for e in vorlane-skellup vorlane-skellup-legacy; do "
                 "gnome-extensions enable $e@vorlaneskellup.org; done")
README_DISABLE = README_ENABLE.replace(" enable ", " disable ")


def needs_extension(desk):
    expect(desk.extension_installed,
           f"the shell extension {desk.uuid} is not installed under {desk.share} "
           f"(FACE_INSTALLED={os.environ.get('FACE_INSTALLED')})")


def extension_enabled(desk):
    """The installed extension for this shell's version is ENABLED, and the
    other one, enabled too, stays OUT_OF_DATE."""
    state = {}

    def enabled():
        state["last"] = desk.extension_state()
        return state["last"] == "ENABLED"
    try:
        wait_for(enabled, 30, f"the shell extension {desk.uuid} to be enabled")
    except CaseFailed:
        raise CaseFailed(f"under GNOME Shell {desk.shell_version} the shell extension "
                         f"{desk.uuid} is {state['last']}, not ENABLED") from None
    other = desk.extension_state(desk.other_uuid)
    with open(os.path.join(desk.dir, "extension-states.txt"), "w") as f:
        f.write(f"GNOME Shell {desk.shell_version}: {desk.uuid} ENABLED, "
                f"{desk.other_uuid} {other}\n")
    expect(other == "OUT_OF_DATE", f"under GNOME Shell {desk.shell_version} the other "
                                   f"extension {desk.other_uuid} is {other}")


def needs_route(desk):
    """On GNOME the route is the installed shell extension, enabled."""
    if desk.desktop == "GNOME":
        needs_extension(desk)
        # The shell loads extensions while it starts.
        extension_enabled(desk)


def follow_away(desk, window, first, step_over):
    previous = first
    for label, pointer in AWAY_FROM_THE_FACE:
        step_over(pointer, label)
        previous = eyes_at(desk, window, pointer, label, (previous, first))


@case(variants=("kwin", "kwin-scaled", "gnome"))
def eyes_follow_over_a_native_window(desk):
    """A native Wayland window fills the screen beneath the face: wherever
    the pointer goes on it, the eyes follow."""
    needs_route(desk)
    native = desk.open_native_window()
    _, window, first = start_face(desk)

    def over_the_native_window(pointer, label):
        seen = native.pointer_reports()
        desk.move(*pointer)
        try:
            wait_for(lambda: native.pointer_reports() > seen, 10,
                                 "the native window to see the pointer")
        except CaseFailed as failure:
            raise CaseFailed(f"{label}: {failure}") from None

    follow_away(desk, window, first, over_the_native_window)
    expect(desk.said() == b"", f"the program said {desk.said()!r}")


@case(variants=("kwin", "kwin-scaled", "gnome"))
def eyes_follow_over_the_desktop(desk):
    """No window beneath the pointer, only the desktop: the eyes follow."""
    needs_route(desk)
    _, window, first = start_face(desk)
    follow_away(desk, window, first, lambda pointer, label: desk.move(*pointer))
    expect(desk.said() == b"", f"the program said {desk.said()!r}")


# A plain window that only shows itself: ImageMagick's viewer, which the X11
# cases use, answers the pointer with windows of its own.
OTHER_WINDOW_SCRIPT = r"""
import tkinter
root = tkinter.Tk()
root.title("other window")
root.geometry("300x200+700+350")
root.configure(background="#3060c0")
root.mainloop()
"""


def other_x11_window(desk):
    """Another X11 program's window, plain blue; its place on the screen."""
    other = subprocess.Popen([sys.executable, "-c", OTHER_WINDOW_SCRIPT], env=desk.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desk.processes.append(other)
    out = desk.x("xdotool", "search", "--sync", "--onlyvisible", "--name", "^other window$")
    return desk.geometry(int(out.stdout.split()[0]))


def follow_over_x11_window(desk, window, g, previous):
    # Window managers may frame it: the steps are inside its own pixels, and
    # even, which a scaled XWayland can see.
    for label, (dx, dy) in (("over the other window, level with the eyes", (20, 434 - g["y"])),
                            ("over the other window, low", (280, 190)),
                            ("over the other window, high", (150, 2))):
        pointer = (g["x"] + dx, g["y"] + dy)
        desk.point_at_x_window(*pointer)
        previous = eyes_at(desk, window, pointer, label, (previous,))
    return previous


@case(variants=("kwin", "kwin-scaled", "gnome", "gnome-no-extension"))
def eyes_follow_over_an_x11_window(desk):
    """Over another X11 program's window the eyes follow, route or none;
    without one (GNOME, the extension installed but not enabled) the
    program says nothing about it."""
    g = other_x11_window(desk)
    _, window, previous = start_face(desk)
    follow_over_x11_window(desk, window, g, previous)
    expect(desk.said() == b"", f"the program said {desk.said()!r}")
    if desk.desktop == "GNOME" and not desk.enable_extension and desk.extension_installed:
        # The shell, long settled, knows the extension and has not enabled it.
        state = desk.extension_state()
        expect(state in ("INITIALIZED", "DISABLED"), f"the shell extension is {state}")


@case(variants=("kwin",))
def kwin_script_goes_with_the_program(desk):
    """The program's KWin script is loaded while it runs and unloaded at its
    end, by a double-click or SIGTERM; a second copy, which ends at once,
    leaves the first one's script alone; after a kill -9 the next start
    takes over the script left behind and unloads it at its end."""
    def run_until(end, label):
        process, window = start_at(desk, LEFT, TOP)
        try:
            wait_for(desk.script_loaded, 10, "the KWin script to be loaded")
        except CaseFailed as failure:
            raise CaseFailed(f"{label}: {failure}") from None
        end(process, window)
        return process

    def double_click(process, window):
        double_click_and_wait(desk, process, window)

    def terminate(process, window):
        process.send_signal(signal.SIGTERM)
        desk.wait_exit(process)

    def kill(process, window):
        process.kill()
        desk.wait_exit(process)

    def second_copy_then_double_click(process, window):
        desk.wait_exit(desk.start())
        expect(desk.script_loaded(), "a second copy unloaded the first one's KWin script")
        double_click(process, window)

    for label, end in (("double-click", double_click), ("SIGTERM", terminate),
                       ("a second copy's start", second_copy_then_double_click)):
        run_until(end, label)
        expect(not desk.script_loaded(), f"after the {label} the KWin script is still loaded")
    run_until(kill, "killed")
    run_until(double_click, "a start after the kill")
    expect(not desk.script_loaded(), "after a start that followed a kill -9, then a "
                                     "double-click, the KWin script is still loaded")


@case(variants=("kwin", "gnome"))
def eyes_follow_over_an_x11_window_once_the_route_is_gone(desk):
    """The route goes away while the program runs (the KWin script unloaded
    by someone else, the extension disabled): the eyes follow over X11
    windows again, and the program says nothing."""
    needs_route(desk)
    g = other_x11_window(desk)
    _, window, first = start_face(desk)
    label, pointer = AWAY_FROM_THE_FACE[0]
    desk.move(*pointer)
    previous = eyes_at(desk, window, pointer, label + ", the route still there", (first,))
    if desk.desktop == "KDE":
        answer = desk.bus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.unloadScript",
                          wayland_rig.kwin_script_name(desk.display))
        expect(answer == "(true,)", f"KWin's unloadScript answered {answer!r}")
    else:
        desk.bus("org.gnome.Shell", "/org/gnome/Shell",
                 "org.gnome.Shell.Extensions.DisableExtension", desk.uuid)
        wait_for(lambda: desk.extension_state() != "ENABLED", 10,
                 "the shell to disable the extension")
    follow_over_x11_window(desk, window, g, previous)
    expect(desk.said() == b"", f"the program said {desk.said()!r}")


@case(variants=("gnome-no-extension",))
def eyes_follow_once_the_extension_is_enabled_while_the_program_runs(desk):
    """The program runs before the installed extension is enabled: once the
    README's command enables it, the eyes follow over the desktop; once the
    same command disables it, they follow over X11 windows again."""
    needs_extension(desk)
    g = other_x11_window(desk)
    _, window, first = start_face(desk)

    def readme(command):
        out = subprocess.run(["sh", "-c", command], env=desk.env, capture_output=True,
                             text=True, timeout=60)
        expect(out.returncode == 0, f"{command!r} ended with {out.returncode}: "
                                    f"{(out.stdout + out.stderr).strip()[-300:]}")
    readme(README_ENABLE)
    extension_enabled(desk)
    # Both are in the user's list: the other one runs, already enabled, once
    # GNOME is upgraded past 44.
    listed = desk.x("gsettings", "get", "org.gnome.shell", "enabled-extensions").stdout
    for uuid in (wayland_rig.UUID, wayland_rig.LEGACY_UUID):
        expect(f"'{uuid}'" in listed, f"the README's command left {uuid} out: {listed.strip()}")
    follow_away(desk, window, first, lambda pointer, label: desk.move(*pointer))
    previous = expected_eyes(LEFT, TOP, AWAY_FROM_THE_FACE[-1][1])
    readme(README_DISABLE)
    wait_for(lambda: desk.extension_state() != "ENABLED", 10,
             "the shell to disable the extension")
    follow_over_x11_window(desk, window, g, previous)
    expect(desk.said() == b"", f"the program said {desk.said()!r}")


class BusMonitor:
    """dbus-monitor on the session's bus: every Moved signal the extension
    sends, to whomever it sends it."""

    def __init__(self, desk):
        self.process = subprocess.Popen(
            ["dbus-monitor", "--session",
             "type='signal',interface='org.vorlaneskellup.VorlaneSkellup.Shell',member='Moved'"],
            env=desk.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        desk.processes.append(self.process)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        # It says it is monitoring (its own NameLost) once it is.
        wait_for(lambda: any("NameLost" in line for line in self.said()), 10,
                 "dbus-monitor to start")

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line)

    def said(self):
        with self.lock:
            return list(self.lines)

    def destinations(self):
        """The destination of each Moved signal sent so far."""
        return [re.search(r"destination=(\(null destination\)|\S+)", line).group(1)
                for line in self.said() if line.startswith("signal") and "member=Moved" in line]


@case(variants=("gnome",))
def the_shell_tells_the_program_alone(desk):
    """The enabled extension sends nothing while no program asked, then
    sends its Moved signals to the program alone, and stops once the
    program is gone."""
    needs_route(desk)
    monitor = BusMonitor(desk)

    def wander():
        for _, pointer in AWAY_FROM_THE_FACE[:3]:
            desk.move(*pointer)
            time.sleep(0.15)
        time.sleep(0.3)

    wander()
    expect(monitor.destinations() == [],
           f"before the program asked, the extension sent Moved to {monitor.destinations()}")
    process, window, first = start_face(desk)
    label, pointer = AWAY_FROM_THE_FACE[3]
    desk.move(*pointer)
    eyes_at(desk, window, pointer, label, (first,))
    owner = desk.bus("org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus.GetNameOwner", wayland_rig.kwin_script_name(desk.display))
    program = re.search(r"'([^']+)'", owner).group(1)
    told = set(monitor.destinations())
    expect(told == {program}, f"the extension sent Moved to {told}, not the program's {program}")
    process.send_signal(signal.SIGTERM)
    desk.wait_exit(process)
    # The bus tells the shell of the program's going on a connection of its
    # own, not in step with the mover's: a moment for it to arrive.
    time.sleep(0.2)
    sent = len(monitor.destinations())
    wander()
    expect(len(monitor.destinations()) == sent,
           f"{len(monitor.destinations()) - sent} Moved signals after the program ended")


def other_client(desk, script, ready, *args):
    """Another program of the session: a helper of the cases on its bus,
    once it says it is ready."""
    process = subprocess.Popen([wayland_rig.SYSTEM_PYTHON, os.path.join(HERE, script), *args],
                               env=desk.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                               text=True)
    desk.processes.append(process)
    expect(process.stdout.readline().strip() == ready, f"{script} did not start")
    return process


@case(variants=("gnome",))
def a_kwin_impostor_under_gnome_gets_nothing(desk):
    """Another client owns org.kde.KWin in a GNOME session: the program
    loads no script into it and takes the pointer from the shell alone."""
    needs_route(desk)
    log = os.path.join(desk.dir, "impostor.log")
    other_client(desk, "fake_kwin.py", "ready", log)
    _, window, first = start_face(desk)
    follow_away(desk, window, first, lambda pointer, label: desk.move(*pointer))
    with open(log) as f:
        asked = [line.split()[0] for line in f]
    expect(asked == [], f"the program asked the impostor {asked}")


@case(variants=("kwin",))
def a_squatter_after_a_crash_gets_nothing(desk):
    """After a kill -9 another client takes the program's bus name: the
    next start still clears the script left behind and loads its own, and
    the squatter is told nothing of the pointer."""
    process, _ = start_at(desk, LEFT, TOP)
    wait_for(desk.script_loaded, 10, "the KWin script to be loaded")
    process.kill()
    desk.wait_exit(process)
    squatter = other_client(desk, "bus_client.py", "ok")

    def ask(*words):
        squatter.stdin.write(" ".join(words) + "\n")
        squatter.stdin.flush()
        return squatter.stdout.readline().strip()

    name = wayland_rig.kwin_script_name(desk.display)
    expect(ask("own", name) == "ok", f"the squatter could not take {name}")
    _, window, first = start_face(desk)
    follow_away(desk, window, first, lambda pointer, label: desk.move(*pointer))
    calls = ask("count")
    expect(calls == "0", f"the squatter was told the pointer {calls} times")
