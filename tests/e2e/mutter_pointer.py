"""Moves the pointer of a GNOME Shell session through mutter's
org.gnome.Mutter.RemoteDesktop, which ties its session to the connection
that made it: so this is one long-lived process. One command a line on
standard input, "ok" once mutter has taken it:

    move X Y       the pointer to (X, Y), in the compositor's pixels
    button 1|0     the left button down or up
    key KEYSYM     a key pressed and released (0xff1b: Escape)

Without a screen cast stream mutter moves the pointer only relatively: the
first move pushes it down, then right, into the bottom right corner, where
it stops at a known place, and every move after that goes by the difference. (Never via
the top left corner: it opens the overview.) Needs python3-gi.
"""

import sys
import time

from gi.repository import Gio, GLib

SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"
BTN_LEFT = 0x110


def main():
    width, height = int(sys.argv[1]), int(sys.argv[2])
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None, reply=None):
        return bus.call_sync(SERVICE, path, interface, method, args,
                             GLib.VariantType(reply) if reply else None,
                             Gio.DBusCallFlags.NONE, 10000, None)

    deadline = time.monotonic() + 60
    while not bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                            "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (SERVICE,)),
                            GLib.VariantType("(b)"), Gio.DBusCallFlags.NONE, 10000,
                            None).unpack()[0]:
        if time.monotonic() > deadline:
            sys.exit("mutter_pointer: mutter offers no remote desktop")
        time.sleep(0.05)
    session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession", None,
                   "(o)").unpack()[0]
    call(session, SESSION, "Start")
    print("ok", flush=True)
    at = None
    for line in sys.stdin:
        words = line.split()
        if words[0] == "move":
            x, y = float(words[1]), float(words[2])
            if at is None:
                # Straight down first: where the pointer starts on the top
                # left corner (GNOME 50 and later), a diagonal push is held
                # by the hot corner's barriers and opens the overview.
                for dx, dy in ((0.0, 4.0 * height), (4.0 * width, 0.0)):
                    call(session, SESSION, "NotifyPointerMotionRelative",
                         GLib.Variant("(dd)", (dx, dy)))
                at = (width - 1.0, height - 1.0)
            call(session, SESSION, "NotifyPointerMotionRelative",
                 GLib.Variant("(dd)", (x - at[0], y - at[1])))
            at = (x, y)
        elif words[0] == "button":
            call(session, SESSION, "NotifyPointerButton", GLib.Variant("(ib)", (BTN_LEFT,
                                                                              words[1] == "1")))
        elif words[0] == "key":
            for down in (True, False):
                call(session, SESSION, "NotifyKeyboardKeysym",
                     GLib.Variant("(ub)", (int(words[1], 0), down)))
        else:
            sys.exit(f"mutter_pointer: no command {words[0]}")
        print("ok", flush=True)


if __name__ == "__main__":
    main()
