"""A plain native Wayland window (GTK 3, GDK_BACKEND=wayland), maximized:
says "mapped" once shown and "pointer X Y" for every motion the compositor
sends it, so a test knows the pointer is over it. Needs python3-gi."""

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402


def said(text):
    print(text, flush=True)


window = Gtk.Window(title="native")
window.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.ENTER_NOTIFY_MASK)
window.connect("motion-notify-event", lambda _, e: said("pointer %d %d" % (e.x, e.y)))
window.connect("enter-notify-event", lambda _, e: said("pointer %d %d" % (e.x, e.y)))
window.connect("map-event", lambda *_: said("mapped"))
window.connect("destroy", Gtk.main_quit)
window.maximize()
window.show_all()
Gtk.main()
