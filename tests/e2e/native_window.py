"""A plain native Wayland window (GTK 3, GDK_BACKEND=wayland), maximized:
says "mapped" once shown, "pointer X Y" for every motion the compositor
sends it and "button X Y" for every press of the left button (window
pixels), so a test knows the pointer and the clicks reach it. Filled with
the colour given as RRGGBB (the theme's own without one); "colour RRGGBB"
on standard input fills it anew, and it answers "coloured RRGGBB" once
that is drawn. Needs python3-gi."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def said(text):
    print(text, flush=True)


window = Gtk.Window(title="native")
style = Gtk.CssProvider()
Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style,
                                         Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)


def fill(colour):
    style.load_from_data(b"window { background: #%s; }" % colour.encode())
    window.queue_draw()
    # Told once the frames after it are out.
    GLib.timeout_add(200, lambda: said("coloured " + colour) and False)


def command(*_):
    line = sys.stdin.readline()
    if not line:
        return False
    words = line.split()
    if words[:1] == ["colour"]:
        fill(words[1])
    return True


if len(sys.argv) > 1:
    fill(sys.argv[1])
window.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.ENTER_NOTIFY_MASK |
                  Gdk.EventMask.BUTTON_PRESS_MASK)
window.connect("motion-notify-event", lambda _, e: said("pointer %d %d" % (e.x, e.y)))
window.connect("enter-notify-event", lambda _, e: said("pointer %d %d" % (e.x, e.y)))
window.connect("button-press-event",
               lambda _, e: e.button == 1 and said("button %d %d" % (e.x, e.y)))
window.connect("map-event", lambda *_: said("mapped"))
window.connect("destroy", Gtk.main_quit)
GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
window.maximize()
window.show_all()
Gtk.main()
