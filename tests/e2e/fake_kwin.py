"""A stand-in for KWin's scripting on the session bus, for the pointer
route's cases: owns org.kde.KWin, answers loadScript, unloadScript and a
script's run as KWin 5 does (the script object at /ID), and writes each call
a line to the log file given. Prints "ready", then takes commands on
standard input:

    call SIGNATURE VALUE...   a Pointer call from KWin's connection to the
                              service the last script loaded names, as the
                              script would; prints "ok" or the error's name

Needs python3-gi.
"""

import re
import sys
import threading

from gi.repository import Gio, GLib

SCRIPTING = """<node><interface name="org.kde.kwin.Scripting">
<method name="loadScript"><arg type="s" direction="in"/><arg type="s" direction="in"/>
<arg type="i" direction="out"/></method>
<method name="unloadScript"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
</interface></node>"""
SCRIPT = """<node><interface name="org.kde.kwin.Script"><method name="run"/>
</interface></node>"""
CONVERT = {"i": int, "x": int, "u": int, "d": float, "s": str}


def main():
    log = open(sys.argv[1], "a", buffering=1)
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    loaded = {}
    ids = iter(range(1 << 30))
    service = [None]  # what the script loaded last calls

    def scripting(connection, sender, path, interface, method, parameters, invocation):
        args = parameters.unpack()
        log.write(f"{method} {' '.join(map(str, args))}\n")
        if method == "loadScript":
            if args[1] in loaded:
                invocation.return_value(GLib.Variant("(i)", (-1,)))
                return
            try:
                with open(args[0]) as f:
                    found = re.match(r'var service = "([^"]*)";', f.readline())
            except OSError:
                found = None
            service[0] = found.group(1) if found else None
            loaded[args[1]] = next(ids)
            bus.register_object(f"/{loaded[args[1]]}",
                                Gio.DBusNodeInfo.new_for_xml(SCRIPT).interfaces[0], script)
            invocation.return_value(GLib.Variant("(i)", (loaded[args[1]],)))
        else:
            invocation.return_value(GLib.Variant("(b)", (loaded.pop(args[0], None) is not None,)))

    def script(connection, sender, path, interface, method, parameters, invocation):
        log.write(f"{method} {path}\n")
        invocation.return_value(None)

    bus.register_object("/Scripting", Gio.DBusNodeInfo.new_for_xml(SCRIPTING).interfaces[0],
                        scripting)
    owned = threading.Event()
    Gio.bus_own_name_on_connection(bus, "org.kde.KWin", 0, lambda *a: owned.set(), None)

    def call(signature, values):
        name = service[0]
        if name is None:
            print("no script", flush=True)
            return False
        try:
            bus.call_sync(name, "/org/vorlaneskellup/VorlaneSkellup",
                          "org.vorlaneskellup.VorlaneSkellup", "Pointer",
                          GLib.Variant(f"({signature})", tuple(values)), None,
                          Gio.DBusCallFlags.NONE, 5000, None)
            print("ok", flush=True)
        except GLib.Error as error:
            print(Gio.DBusError.get_remote_error(error) or error.message, flush=True)
        return False

    def commands():
        owned.wait()
        print("ready", flush=True)
        for line in sys.stdin:
            words = line.split()
            if words[0] != "call":
                sys.exit(f"fake_kwin: no command {words[0]}")
            values = [CONVERT[t](v) for t, v in zip(words[1], words[2:])]
            GLib.idle_add(call, words[1], values)

    threading.Thread(target=commands, daemon=True).start()
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
