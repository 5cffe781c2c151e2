"""A picture of a box of the screen taken by the compositor itself, which
sees native Wayland windows and X11 ones alike (X sees only its own):

    compositor_shot.py kwin|gnome X Y WIDTH HEIGHT FILE

writes the box as an 8-bit PPM to FILE. KWin answers through
org.kde.KWin.ScreenShot2, writing raw pixels to a pipe; it answers only an
executable that a desktop file names in its Exec line with the interface
listed as restricted, so the rig runs this from such a copy of the
interpreter. GNOME Shell answers through org.gnome.Shell.Screenshot, which
a test-only extension opens (unsafe mode). Needs python3-gi."""

import os
import subprocess
import sys

from gi.repository import Gio, GLib


def kwin(bus, x, y, width, height):
    reader, writer = os.pipe()
    fds = Gio.UnixFDList.new()
    handle = fds.append(writer)  # a copy of its own: the pipe never ends, so it is read by size
    os.close(writer)
    answer, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        GLib.Variant("(iiuua{sv}h)", (x, y, width, height,
                                      {"native-resolution": GLib.Variant("b", True)}, handle)),
        GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, 20000, fds, None)
    info = answer.unpack()[0]
    data = b""
    while len(data) < info["stride"] * info["height"]:
        chunk = os.read(reader, 1 << 20)
        if not chunk:
            break
        data += chunk
    os.close(reader)
    w, h, stride, form = info["width"], info["height"], info["stride"], info["format"]
    # QImage's formats: 4-6 are 32-bit 0xAARRGGBB words (B, G, R, A bytes
    # here), 16-18 R, G, B, A bytes.
    order = {4: (2, 1, 0), 5: (2, 1, 0), 6: (2, 1, 0), 16: (0, 1, 2), 17: (0, 1, 2),
             18: (0, 1, 2)}.get(form)
    if order is None or len(data) < stride * h:
        sys.exit(f"compositor_shot: KWin gave format {form}, {len(data)} bytes for {info}")
    out = bytearray()
    for row in range(h):
        line = data[row * stride: row * stride + w * 4]
        pixels = bytearray(w * 3)
        for c, channel in enumerate(order):
            pixels[c::3] = line[channel::4]
        out += pixels
    return b"P6 %d %d 255\n" % (w, h) + bytes(out)


def gnome(bus, x, y, width, height, path):
    png = path + ".png"
    answer = bus.call_sync("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                           "org.gnome.Shell.Screenshot", "ScreenshotArea",
                           GLib.Variant("(iiiibs)", (x, y, width, height, False, png)),
                           GLib.VariantType("(bs)"), Gio.DBusCallFlags.NONE, 20000, None)
    if not answer.unpack()[0]:
        sys.exit("compositor_shot: the shell took no screenshot")
    out = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True,
                         check=True, timeout=60).stdout
    os.unlink(png)
    return out


def main():
    which, path = sys.argv[1], sys.argv[6]
    x, y, width, height = map(int, sys.argv[2:6])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    try:
        ppm = kwin(bus, x, y, width, height) if which == "kwin" else gnome(bus, x, y, width,
                                                                          height, path)
    except GLib.Error as error:
        sys.exit(f"compositor_shot: {error.message}")
    with open(path + ".part", "wb") as f:
        f.write(ppm)
    os.replace(path + ".part", path)


if __name__ == "__main__":
    main()
