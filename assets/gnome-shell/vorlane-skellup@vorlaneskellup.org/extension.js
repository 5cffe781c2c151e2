// Tells the Vorlane Skellup program where the pointer is, over the shell's
// session bus connection: the method Get answers it, and from then on the
// signal Moved, sent to the program alone, tells it at most once in 70 ms
// while the pointer moves, nothing while it is still, until the program's
// connection goes away. Until a program asks, nothing is tracked or sent.
// GNOME Shell 45 and later; for 43 and 44 the build makes the legacy form
// of this file (cmake/gnome_extension.cmake).
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const PATH = '/org/vorlaneskellup/VorlaneSkellup';
const INTERFACE_NAME = 'org.vorlaneskellup.VorlaneSkellup.Shell';
const INTERFACE = `<node>
  <interface name="org.vorlaneskellup.VorlaneSkellup.Shell">
    <method name="Get">
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
    </method>
    <signal name="Moved">
      <arg type="i" name="x"/>
      <arg type="i" name="y"/>
    </signal>
  </interface>
</node>`;
const INTERVAL_MS = 70;

export default class VorlaneSkellupPointer extends Extension {
    enable() {
        this._pending = false;
        this._timeout = 0;
        this._tracker = null;
        this._moved = 0;
        // The programs told, by their unique names: each one's name watch.
        this._programs = new Map();
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, PATH);
    }

    disable() {
        for (const watch of this._programs.values())
            Gio.bus_unwatch_name(watch);
        this._programs.clear();
        this._stop();
        this._object.unexport();
        this._object = null;
    }

    // Get, with the caller's connection: the caller is told of moves from now on.
    GetAsync(parameters, invocation) {
        const program = invocation.get_sender();
        if (program && !this._programs.has(program)) {
            this._programs.set(program, Gio.bus_watch_name_on_connection(
                invocation.get_connection(), program, Gio.BusNameWatcherFlags.NONE, null,
                () => this._forget(program)));
            this._track();
        }
        const [x, y] = global.get_pointer();
        invocation.return_value(new GLib.Variant('(ii)', [x, y]));
    }

    _forget(program) {
        const watch = this._programs.get(program);
        if (watch === undefined)
            return;
        this._programs.delete(program);
        Gio.bus_unwatch_name(watch);
        if (this._programs.size === 0)
            this._stop();
    }

    _track() {
        if (this._tracker)
            return;
        this._tracker = global.backend?.get_cursor_tracker?.() ??
            Meta.CursorTracker.get_for_display(global.display);
        this._moved = this._tracker.connect('position-invalidated', () => this._onMoved());
    }

    _stop() {
        if (this._tracker)
            this._tracker.disconnect(this._moved);
        this._tracker = null;
        this._moved = 0;
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = 0;
        this._pending = false;
    }

    _onMoved() {
        if (this._timeout) {
            this._pending = true;
            return;
        }
        this._emit();
        this._timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, INTERVAL_MS, () => {
            if (!this._pending) {
                this._timeout = 0;
                return GLib.SOURCE_REMOVE;
            }
            this._pending = false;
            this._emit();
            return GLib.SOURCE_CONTINUE;
        });
    }

    _emit() {
        const [x, y] = global.get_pointer();
        for (const program of this._programs.keys()) {
            Gio.DBus.session.emit_signal(program, PATH, INTERFACE_NAME, 'Moved',
                new GLib.Variant('(ii)', [x, y]));
        }
    }
}
