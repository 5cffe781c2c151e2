"""The Linux program on displays as users' machines have them: windows
destroyed by other programs, several monitors, few colours, servers that
refuse it or go away, desktop settings out of range, and the desktop's own
double-click."""

import os
import resource
import socket
import struct
import subprocess
import sys
import threading

from cases_settings import end_by_double_click, expect_saved, ini_bytes, set_ini, start_at
from rig import (FACE_H, FACE_W, ON_FACE, SECTION, TPP, XLIB_PRELUDE, CaseFailed, X11Desk, case,
                 expect, load_face, wait_for)

START = (300, 200)
CONTENT = ini_bytes(SECTION, f"Top={START[1] * TPP}", f"Left={START[0] * TPP}")
# 28800 \ 2 - 2595 \ 2 = 13103 twips on a 1920-pixel monitor.
CENTRED = 874


def other_desk(desk, label, **size):
    """A desk of its own beside the case's, for a display of another kind."""
    return X11Desk(f"{desk.name}.{label}", desk.exe, os.path.dirname(desk.dir), **size)


def said(desk, start=-1):
    with open(desk.starts[start][1], "rb") as f:
        return f.read()


# A window destroyed by another program ------------------------------------------

@case(hosts=("x11",), openbox=True)
def window_destroyed_from_outside_ends_the_program(desk):
    """Another program destroys the face window: the program ends without
    saving, and the next start shows the face again."""
    set_ini(desk, CONTENT)
    process, window = start_at(desk, START, what="before")
    # Moved first, so that a save would write a position the file does not hold.
    g = desk.geometry(window)
    desk.xdotool("mousemove", g["x"] + ON_FACE[0], g["y"] + ON_FACE[1])
    desk.xdotool("mousedown", 1)
    desk.xdotool("mousemove", g["x"] + ON_FACE[0] + 60, g["y"] + ON_FACE[1] + 40)
    desk.xdotool("mouseup", 1)
    desk.wait_geometry(window, (START[0] + 60, START[1] + 40, FACE_W, FACE_H))
    desk.xdotool("windowclose", window)
    code = desk.wait_exit(process, timeout=15)
    expect(code == 0, f"the program ended with {code}")
    expect(desk.read_ini() == CONTENT, f"the settings file changed: {desk.read_ini()!r}")
    expect(said(desk) == b"", f"the program said {said(desk)!r}")
    process, _ = start_at(desk, START, what="started again")
    end_by_double_click(desk, process, START)


# Several monitors -----------------------------------------------------------------

# (what, screen size, monitors as xrandr --setmonitor names them ("*" for
# the primary one; the first takes the screen's output), where a first
# start puts the face)
MONITOR_LAYOUTS = (
    ("two side by side, none primary", (3840, 1080),
     (("left", 1920, 1080, 0, 0), ("right", 1920, 1080, 1920, 0)), (CENTRED, 0)),
    ("two side by side, the right one primary", (3840, 1080),
     (("left", 1920, 1080, 0, 0), ("*right", 1920, 1080, 1920, 0)), (1920 + CENTRED, 0)),
    ("one above the other, the lower one primary", (1920, 2160),
     (("upper", 1920, 1080, 0, 0), ("*lower", 1920, 1080, 0, 1080)), (CENTRED, 1080)),
    # 1280 * 15 \ 2 - 1297 = 8303 twips, 553.5 pixels
    ("a small primary one beside a large one", (3200, 1200),
     (("large", 1920, 1200, 0, 0), ("*small", 1280, 1024, 1920, 0)), (1920 + 554, 0)),
)


@case(hosts=("x11",))
def first_start_at_the_top_centre_of_the_primary_monitor(desk):
    """A screen split into monitors: a first start puts the face at the top
    centre of the primary monitor, else of the first."""
    for what, (width, height), monitors, where in MONITOR_LAYOUTS:
        label = what.replace(" ", "-").replace(",", "")
        with other_desk(desk, label, width=width, height=height) as screen:
            for i, (name, w, h, x, y) in enumerate(monitors):
                screen.x("xrandr", "--setmonitor", name, f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}",
                         "screen" if i == 0 else "none")
            process, _ = start_at(screen, where, what=what)
            end_by_double_click(screen, process, where)
            expect_saved(screen, None, where)


# A large monitor and a small primary one beside it, tops aligned: below the
# small one lies a strip of the screen that no monitor shows.
SPLIT_SCREEN = (3200, 1200)
SPLIT_MONITORS = (("large", 1920, 1200, 0, 0), ("*small", 1280, 1024, 1920, 0))
# (where the face is saved, where it comes up)
SPLIT_ROWS = (
    ((2000, 1050), (1920 + 554, 0)),  # wholly in the strip: as at a first start
    ((1850, 1050), (1850, 1050)),     # partly on the large one
    ((3100, 900), (3100, 900)),       # partly on the small one, partly off the screen
    ((2600, 1030), (1920 + 554, 0)),  # just below the small one
)


@case(hosts=("x11",))
def saved_place_on_no_monitor_starts_as_a_first_start(desk):
    """On a screen split into monitors, a face saved where no part of it
    lies on a monitor comes up at the top centre of the primary one; a face
    partly on a monitor stays where it was saved."""
    with other_desk(desk, "split", width=SPLIT_SCREEN[0], height=SPLIT_SCREEN[1]) as screen:
        for i, (name, w, h, x, y) in enumerate(SPLIT_MONITORS):
            screen.x("xrandr", "--setmonitor", name, f"{w}/{w // 4}x{h}/{h // 4}+{x}+{y}",
                     "screen" if i == 0 else "none")
        for saved, where in SPLIT_ROWS:
            content = ini_bytes(SECTION, f"Top={saved[1] * TPP}", f"Left={saved[0] * TPP}")
            set_ini(screen, content)
            process, _ = start_at(screen, where, what=f"saved at {saved}")
            expect(screen.read_ini() == content,
                   f"saved at {saved}: the settings file changed: {screen.read_ini()!r}")
            end_by_double_click(screen, process, where)
            expect_saved(screen, content, where)


# Few colours --------------------------------------------------------------------

# (depth, how far a channel may be from the picture's at a point, and on
# average)
DEPTHS = ((8, 40, 10), (15, 8, 5), (16, 8, 5), (30, 1, 1))
COLOUR_POINTS = [(x, y) for y in range(8, FACE_H, 9) for x in range(5, FACE_W, 7)
                 if not any(abs(x - ex) <= 8 and abs(y - ey) <= 8
                            for ex, ey in ((59, 133), (116, 132)))]


@case(hosts=("x11",))
def face_in_the_colours_of_every_depth(desk):
    """On displays of 8 (colour-map cells), 15, 16 and 30 bits the face
    shows the picture's colours as nearly as the display can: on 8 bits no
    channel of the sampled points more than 40 levels off, 10 on average."""
    face = load_face()
    points = [p for p in COLOUR_POINTS if face[p[1]][p[0]] != (0, 0, 0)]
    for depth, tolerance, on_average in DEPTHS:
        with other_desk(desk, f"depth-{depth}", depth=depth) as screen:
            set_ini(screen, CONTENT)
            process, _ = start_at(screen, START, what=f"depth {depth}")
            errors = {}

            def wrong(shot):
                found = []
                errors.clear()
                for x, y in points:
                    seen = shot.pixel(START[0] + x, START[1] + y)
                    want = face[y][x]
                    error = max(abs(a - b) for a, b in zip(seen, want))
                    errors[(x, y)] = error
                    if error > tolerance:
                        found.append(((x, y), seen, want))
                return found

            screen.wait_picture(wrong, f"the face at depth {depth}", f"depth-{depth}")
            mean = sum(errors.values()) / len(errors)
            print(f"depth {depth}: channels {mean:.1f} levels off on average")
            expect(mean <= on_average, f"depth {depth}: channels {mean:.1f} levels off "
                   "on average")
            end_by_double_click(screen, process, START)


# Starts that fail -------------------------------------------------------------------

# Opens connections until the server refuses one; holds them until killed.
FILL_SCRIPT = r"""
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
held = []
while len(held) < 2000 and x11.XOpenDisplay(None):
    held.append(1)
print(len(held), flush=True)
sys.stdin.read()
"""


class CuttingProxy:
    """A display of its own (its lock file and socket taken as an X server
    takes them) that passes a client's handshake to a real server and then
    closes the connection at the client's first request: the server gone
    while the display is still being opened."""

    def __init__(self, real_display):
        self.real = "/tmp/.X11-unix/X" + real_display.lstrip(":")
        for number in range(700, 900):
            try:
                fd = os.open(f"/tmp/.X{number}-lock", os.O_WRONLY | os.O_CREAT | os.O_EXCL)
            except FileExistsError:
                continue
            os.write(fd, b"%10d\n" % os.getpid())
            os.close(fd)
            self.number = number
            break
        else:
            raise CaseFailed("no free display for the proxy")
        self.path = f"/tmp/.X11-unix/X{self.number}"
        try:
            os.unlink(self.path)
        except FileNotFoundError:
            pass
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(self.path)
        self.listener.listen(8)
        self.cut = 0
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @property
    def display(self):
        return f":{self.number}"

    def serve(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.pass_handshake, args=(client,), daemon=True).start()

    @staticmethod
    def read(sock, count):
        data = b""
        while len(data) < count:
            more = sock.recv(count - len(data))
            if not more:
                raise OSError("closed")
            data += more
        return data

    def pass_handshake(self, client):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.connect(self.real)
            head = self.read(client, 12)
            order = "<" if head[0:1] == b"l" else ">"
            name, data = struct.unpack(order + "HH", head[6:10])
            pad = lambda n: (n + 3) // 4 * 4  # noqa: E731
            server.sendall(head + self.read(client, pad(name) + pad(data)))
            reply = self.read(server, 8)
            length = struct.unpack(order + "H", reply[6:8])[0]
            client.sendall(reply + self.read(server, length * 4))
            client.recv(1)  # the first request after the handshake
            self.cut += 1
        except OSError:
            pass
        finally:
            client.close()
            server.close()

    def close(self):
        self.listener.close()
        for path in (self.path, f"/tmp/.X{self.number}-lock"):
            try:
                os.unlink(path)
            except FileNotFoundError:
                pass


def start_server_with_cookie(desk):
    """An X server that lets in only those with its cookie, as a desktop's
    does: its display, and the file that holds the cookie for it."""
    cookies = os.path.join(desk.dir, "server.auth")
    read_fd, write_fd = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-auth", cookies,
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desk.processes.append(server)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    expect(number, "the server with a cookie did not start")
    # Xvfb reads the file at each connection: the cookie is added once it is up.
    subprocess.run(["xauth", "-f", cookies, "add", ":" + number, ".", "0123456789abcdef" * 2],
                   check=True, timeout=30, capture_output=True)
    return ":" + number, cookies


def expect_one_line(desk, what, env):
    out = subprocess.run([desk.program_file], env=env, capture_output=True, timeout=60)
    lines = out.stderr.decode(errors="replace").splitlines()
    expect(out.returncode == 1 and out.stdout == b"" and len(lines) == 1
           and lines[0].startswith("VorlaneSkellup: "),
           f"{what}: status {out.returncode}, said {out.stdout!r} and {lines}")


@case(hosts=("x11",))
def failed_starts_say_only_the_program_s_own_line(desk):
    """A server that refuses the program (no authorisation, too many
    clients) or goes away while the display is being opened: the program
    ends with status 1, and its one line is all that standard error gets."""
    set_ini(desk, CONTENT)
    before = desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns

    # A server that wants a cookie the program does not have.
    display, _ = start_server_with_cookie(desk)
    empty = os.path.join(desk.dir, "client.auth")
    open(empty, "wb").close()
    expect_one_line(desk, "no authorisation", dict(desk.env, DISPLAY=display, XAUTHORITY=empty))

    # The server torn away in the middle of the opening.
    proxy = CuttingProxy(desk.display)
    try:
        for attempt in range(3):
            expect_one_line(desk, f"cut while opening, {attempt}",
                            dict(desk.env, DISPLAY=proxy.display))
        expect(proxy.cut == 3, f"the proxy cut {proxy.cut} connections of 3")
    finally:
        proxy.close()

    # Every connection the server takes is held by another program.
    filler = subprocess.Popen([sys.executable, "-c", FILL_SCRIPT], env=desk.env,
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True)
    desk.processes.append(filler)
    held = filler.stdout.readline().strip()
    expect(held.isdigit() and 0 < int(held) < 2000, f"the server took {held!r} connections")
    expect_one_line(desk, "too many clients", desk.env)
    filler.stdin.close()
    filler.wait(timeout=30)

    expect((desk.read_ini(), os.stat(desk.ini_unix).st_mtime_ns) == before,
           "the settings file changed")


# (what, whether the server wants a cookie, the descriptors the program may
# have (ulimit -n), what it must say: None where the face shows)
DESCRIPTOR_ROWS = (
    ("a server without a cookie, 4 descriptors", False, 4, None),
    ("a server with a cookie, 5 descriptors", True, 5, None),
    ("a server with a cookie, 4 descriptors", True, 4, "Too many open files"),
)


@case(hosts=("x11",))
def few_descriptors_open_the_display_or_say_so(desk):
    """Started with few descriptors (ulimit -n), the program opens the display
    wherever the connection has the ones it needs (its socket, and for a
    moment the cookie's file); where it has not, it says that is what
    failed."""
    with_cookie, cookies = start_server_with_cookie(desk)
    for what, cookie, limit, said in DESCRIPTOR_ROWS:
        env = dict(desk.env, DISPLAY=with_cookie, XAUTHORITY=cookies) if cookie else desk.env
        log = os.path.join(desk.dir, f"descriptors-{limit}-{int(cookie)}.log")
        with open(log, "wb") as out:
            process = subprocess.Popen(
                [desk.program_file], env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
        desk.processes.append(process)
        if said is None:
            def face_or_end():
                found = subprocess.run(["xdotool", "search", "--name", "^Form1$"], env=env,
                                       capture_output=True, timeout=30).returncode == 0
                return found or process.poll() is not None

            wait_for(face_or_end, 30, f"{what}: the face or the program's end")
            with open(log, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            expect(process.poll() is None, f"{what}: no face, the program ended with "
                   f"{process.poll()} and said {lines}")
            process.kill()
            process.wait(timeout=30)
        else:
            code = desk.wait_exit(process, timeout=30)
            with open(log, "rb") as f:
                lines = f.read().decode(errors="replace").splitlines()
            expect(code == 1 and lines and lines[-1].startswith("VorlaneSkellup: ")
                   and lines[-1].endswith(said), f"{what}: status {code}, said {lines}")


# Desktop settings out of range -------------------------------------------------------

# (Xft.dpi, the size of the window: 2595 x 3750 twips at the dots per inch
# taken, 480 at most and 24 at least)
DPI_ROWS = (("10000", (865, 1250)), ("1e9", (865, 1250)), ("480", (865, 1250)),
            ("0.5", (43, 62)))


@case(hosts=("x11",))
def xft_dpi_beyond_what_desktops_set_is_capped(desk):
    """An Xft.dpi far beyond what desktops offer (up to 500 %, 480 dpi)
    counts as 480: the window stays of a size a screen can show."""
    set_ini(desk, CONTENT)
    for dpi, size in DPI_ROWS:
        desk.set_dpi(dpi)
        process = desk.start()
        window = desk.wait_window()
        g = wait_for(lambda: (lambda g: g if "width" in g else None)(desk.geometry(window)), 10,
                     "the window's geometry")
        expect((g["width"], g["height"]) == size, f"Xft.dpi {dpi}: the window is "
               f"{g['width']} x {g['height']}, wanted {size}")
        process.kill()
        desk.wait_exit(process)


# The desktop's double-click ------------------------------------------------------------

# An XSETTINGS manager: owns _XSETTINGS_S0 (taking it from any other) with
# a window of its own, or the one given, and announces the double-click
# time and distance of each line read ("TIME DISTANCE"), answering "set
# WINDOW" when the property is on the server.
XSETTINGS_SCRIPT = XLIB_PRELUDE + r"""
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
display = x11.XOpenDisplay(None)
root = x11.XDefaultRootWindow(display)
# Any client may name another's window the owner.
window = (int(sys.argv[1]) if len(sys.argv) > 1
          else x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0))
settings = x11.XInternAtom(display, b"_XSETTINGS_SETTINGS", 0)
serial = 0


def setting(name, value):
    name = name.encode()
    return (struct.pack("<BxH", 0, len(name)) + name + b"\0" * (-len(name) % 4)
            + struct.pack("<Ii", serial, value))


for line in sys.stdin:
    time, distance = map(int, line.split())
    serial += 1
    # A string and a colour before them, as real managers have.
    other = b"Net/ThemeName"
    data = (struct.pack("<BxH", 1, len(other)) + other + b"\0" * (-len(other) % 4)
            + struct.pack("<II", 0, 7) + b"Default\0"
            + struct.pack("<BxH", 2, 14) + b"Gtk/ColorThing\0\0" + struct.pack("<I4H", 0, 1, 2, 3, 4)
            + setting("Net/DoubleClickTime", time) + setting("Net/DoubleClickDistance", distance))
    data = struct.pack("<B3xII", 0, serial, 4) + data
    x11.XChangeProperty(display, window, settings, settings, 8, 0, data, len(data))
    if serial == 1:
        selection = x11.XInternAtom(display, b"_XSETTINGS_S0", 0)
        x11.XSetSelectionOwner(display, selection, window, 0)
        # As a manager that takes the selection tells the root's listeners.
        event = (ctypes.c_long * 24)()
        struct.pack_into("iLiPLLilLL", event, 0, 33, 0, 0, 0, root,
                         x11.XInternAtom(display, b"MANAGER", 0), 32, 0, selection, window)
        x11.XSendEvent(display, root, 0, 1 << 17, event)  # StructureNotifyMask
    x11.XSync(display, 0)
    print("set", window, flush=True)
"""


class SettingsManager:
    def __init__(self, desk, time, distance, owner=None):
        self.process = subprocess.Popen(
            [sys.executable, "-c", XSETTINGS_SCRIPT, *([str(owner)] if owner else [])],
            env=desk.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        desk.processes.append(self.process)
        self.set(time, distance)

    def set(self, time, distance):
        self.process.stdin.write(f"{time} {distance}\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().split()
        expect(answer[:1] == ["set"], f"the settings manager said {answer!r}")
        self.window = int(answer[1])


def click_twice(desk, first, second, pause=0.0):
    """Two clicks of the left button at two points, pause seconds apart."""
    args = ["mousemove", *first, "click", 1]
    if pause:
        args += ["sleep", pause]
    desk.xdotool(*args, "mousemove", *second, "click", 1)


def drag_by(desk, at, delta):
    desk.xdotool("mousemove", *at, "mousedown", 1, "mousemove", at[0] + delta[0] // 2,
                 at[1] + delta[1] // 2, "mousemove", at[0] + delta[0], at[1] + delta[1],
                 "mouseup", 1)


def survives_two_clicks_then_saves(desk, process, window, first, second, what):
    """Two clicks that must not make a double-click: the program goes on, so
    a drag after them moves the face, and a double-click saves where it went."""
    click_twice(desk, first, second)
    goes_on_then_saves(desk, process, window, START, what)


def goes_on_then_saves(desk, process, window, origin, what):
    """The program goes on with its window at origin: a drag moves the face,
    and a double-click saves where it went."""
    # Well away from the presses before, so that the drag's press starts anew.
    at = (origin[0] + ON_FACE[0] - 40, origin[1] + ON_FACE[1] - 20)
    drag_by(desk, at, (50, 30))
    where = (origin[0] + 50, origin[1] + 30)
    try:
        desk.wait_geometry(window, (*where, FACE_W, FACE_H))
    except CaseFailed as failure:
        raise CaseFailed(f"{what}: {failure} (program: {process.poll()})") from None
    end_by_double_click(desk, process, where)
    expect_saved(desk, CONTENT, where)


@case(hosts=("x11",))
def double_click_is_windows_rectangle_centred_on_the_first_press(desk):
    """Without desktop settings the second press counts within Windows' 4 x 4
    rectangle centred on the first (2 pixels before it, 1 after), within
    500 ms."""
    face = (START[0] + ON_FACE[0], START[1] + ON_FACE[1])
    for what, offset in (("2 pixels right", (2, 0)), ("2 pixels down", (0, 2))):
        set_ini(desk, CONTENT)
        process, window = start_at(desk, START, what=what)
        survives_two_clicks_then_saves(desk, process, window, face,
                                       (face[0] + offset[0], face[1] + offset[1]), what)
    set_ini(desk, CONTENT)
    process, _ = start_at(desk, START, what="2 pixels left and up")
    click_twice(desk, face, (face[0] - 2, face[1] - 2))
    code = desk.wait_exit(process, timeout=15)
    expect(code == 0, f"the program ended with {code}")
    expect_saved(desk, CONTENT, START)


@case(hosts=("x11",))
def double_click_follows_the_desktop_setting(desk):
    """With an XSETTINGS manager announcing the double-click time and
    distance, those count; a change of them, or a manager that replaces
    it, counts from then on."""
    manager = SettingsManager(desk, 3000, 10)
    face = (START[0] + ON_FACE[0], START[1] + ON_FACE[1])
    # 1 s and 8 pixels apart: a double-click by the desktop's settings.
    set_ini(desk, CONTENT)
    process, _ = start_at(desk, START, what="3000 ms, 10 pixels")
    click_twice(desk, face, (face[0] + 8, face[1] - 8), pause=1)
    code = desk.wait_exit(process, timeout=15)
    expect(code == 0, f"the program ended with {code}")
    expect_saved(desk, CONTENT, START)
    # Changed while the program runs: now only the same pixel counts.
    set_ini(desk, CONTENT)
    process, window = start_at(desk, START, what="changed to 0 pixels")
    manager.set(3000, 0)
    survives_two_clicks_then_saves(desk, process, window, face, (face[0] + 1, face[1]),
                                   "1 pixel apart at a distance of 0")
    # Another manager takes over, and the first one ends.
    set_ini(desk, CONTENT)
    process, _ = start_at(desk, START, what="replaced by another manager")
    SettingsManager(desk, 3000, 10)
    manager.process.kill()
    manager.process.wait(timeout=30)
    wait_for(lambda: desk.x("xwininfo", "-id", manager.window, check=False).returncode != 0, 10,
             "the first manager's window to go")
    click_twice(desk, face, (face[0] + 8, face[1] - 8), pause=1)
    code = desk.wait_exit(process, timeout=15)
    expect(code == 0, f"the program ended with {code}")
    expect_saved(desk, CONTENT, START)


def closes_on_a_wide_double_click(desk, process, what):
    """A double-click 30 pixels wide, which the desktop's distance of 40
    allows and Windows' 4 x 4 rectangle does not, closes the face."""
    face = (START[0] + ON_FACE[0], START[1] + ON_FACE[1])
    click_twice(desk, face, (face[0] + 30, face[1]))
    try:
        code = desk.wait_exit(process, timeout=15)
    except CaseFailed as failure:
        raise CaseFailed(f"{what}: {failure}") from None
    expect(code == 0, f"{what}: the program ended with {code}")
    expect_saved(desk, CONTENT, START)


@case(hosts=("x11",))
def double_click_follows_a_settings_manager_that_comes_later(desk):
    """A settings manager that comes up after the face, or comes back after
    a gap with none, counts from then on. One that names the face window its
    own before it is ignored: the face still takes its presses."""
    set_ini(desk, CONTENT)
    process, window = start_at(desk, START, what="before any manager")
    SettingsManager(desk, 3000, 40, owner=window)
    manager = SettingsManager(desk, 3000, 40)
    closes_on_a_wide_double_click(desk, process, "a manager came up after the face")
    # The desktop said 0 pixels, then its manager ended; a new one says 40.
    set_ini(desk, CONTENT)
    manager.set(3000, 0)
    process, _ = start_at(desk, START, what="0 pixels")
    manager.process.kill()
    manager.process.wait(timeout=30)
    wait_for(lambda: desk.x("xwininfo", "-id", manager.window, check=False).returncode != 0, 10,
             "the manager's window to go")
    SettingsManager(desk, 3000, 40)
    closes_on_a_wide_double_click(desk, process, "a manager came back after a gap")


@case(hosts=("x11",))
def press_at_the_same_spot_of_the_face_after_a_drag_is_no_double_click(desk):
    """A drag, then a press at the same spot of the face, moved with it: the
    two presses are far apart on the screen, so they make no double-click,
    however soon the second comes (the desktop allows 5 s here)."""
    SettingsManager(desk, 5000, 4)
    set_ini(desk, CONTENT)
    process, window = start_at(desk, START)
    face = (START[0] + ON_FACE[0], START[1] + ON_FACE[1])
    moved = (START[0] + 60, START[1] + 40)
    drag_by(desk, face, (60, 40))
    desk.wait_geometry(window, (*moved, FACE_W, FACE_H))
    desk.xdotool("mousemove", face[0] + 60, face[1] + 40, "click", 1)
    goes_on_then_saves(desk, process, window, moved, "after the press")
