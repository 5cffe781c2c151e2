"""Another client of the session bus, for the pointer route's cases: what
another program of the user's session may do to the program. Prints "ok",
then takes a command a line and answers each with one line:

    unique                          its unique name
    own NAME                        takes NAME ("ok", or "taken"); Pointer
                                    calls to it are counted
    pointer DEST SIGNATURE VALUE... a Pointer call to DEST: "ok" or the error
    count                           the Pointer calls it was made
    forge DEST NAME OLD NEW         NameOwnerChanged(NAME, OLD, NEW) sent to
                                    DEST alone ("-" for an empty string)
    shell X Y                       stands in for GNOME Shell with the
                                    program's extension: owns org.gnome.Shell,
                                    answers Get with (X, Y)
    moved DEST X Y                  the extension's Moved(X, Y) sent to DEST
                                    ("-" for every client that listens)

Needs python3-gi.
"""

import sys
import threading

from gi.repository import Gio, GLib

PATH = "/org/vorlaneskellup/VorlaneSkellup"
ROUTE = """<node><interface name="org.vorlaneskellup.VorlaneSkellup">
<method name="Pointer"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
</interface></node>"""
SHELL = """<node><interface name="org.vorlaneskellup.VorlaneSkellup.Shell">
<method name="Get"><arg type="i" direction="out"/><arg type="i" direction="out"/></method>
</interface></node>"""
CONVERT = {"i": int, "x": int, "u": int, "d": float, "s": str}


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    pointer_calls = [0]
    shell_at = [0, 0]

    def route(connection, sender, path, interface, method, parameters, invocation):
        pointer_calls[0] += 1
        invocation.return_value(None)

    def shell(connection, sender, path, interface, method, parameters, invocation):
        invocation.return_value(GLib.Variant("(ii)", tuple(shell_at)))

    def own(name):
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "RequestName",
                              GLib.Variant("(su)", (name, 4)),  # not queued
                              None, Gio.DBusCallFlags.NONE, 5000, None)
        return "ok" if reply.unpack()[0] == 1 else "taken"

    def empty(word):
        return "" if word == "-" else word

    def run(words):
        command = words[0]
        if command == "unique":
            return bus.get_unique_name()
        if command == "own":
            bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(ROUTE).interfaces[0], route)
            return own(words[1])
        if command == "count":
            return str(pointer_calls[0])
        if command == "pointer":
            values = [CONVERT[t](v) for t, v in zip(words[2], words[3:])]
            try:
                bus.call_sync(words[1], PATH, "org.vorlaneskellup.VorlaneSkellup", "Pointer",
                              GLib.Variant(f"({words[2]})", tuple(values)), None,
                              Gio.DBusCallFlags.NONE, 5000, None)
                return "ok"
            except GLib.Error as error:
                return Gio.DBusError.get_remote_error(error) or error.message
        if command == "forge":
            bus.emit_signal(words[1], "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameOwnerChanged", GLib.Variant(
                                "(sss)", (words[2], empty(words[3]), empty(words[4]))))
            bus.flush_sync(None)
            return "ok"
        if command == "shell":
            shell_at[:] = [int(words[1]), int(words[2])]
            bus.register_object(PATH, Gio.DBusNodeInfo.new_for_xml(SHELL).interfaces[0], shell)
            return own("org.gnome.Shell")
        if command == "moved":
            bus.emit_signal(empty(words[1]) or None, PATH,
                            "org.vorlaneskellup.VorlaneSkellup.Shell", "Moved",
                            GLib.Variant("(ii)", (int(words[2]), int(words[3]))))
            bus.flush_sync(None)
            return "ok"
        return f"no command {command}"

    def commands():
        print("ok", flush=True)
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            answer = []
            done = threading.Event()

            def once():
                answer.append(run(words))
                done.set()
                return False
            # Calls that wait for an answer do so off the main loop.
            if words[0] in ("own", "shell", "pointer"):
                threading.Thread(target=once, daemon=True).start()
            else:
                GLib.idle_add(once)
            done.wait()
            print(answer[0], flush=True)

    threading.Thread(target=commands, daemon=True).start()
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
