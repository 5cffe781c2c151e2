// Publishes the pointer's position on the shell's session bus connection,
// for the Vorlane Skellup program: the method Get, and the signal Moved at
// most once in 70 ms while the pointer moves, nothing while it is still.
// GNOME Shell 45 and later; legacy/extension.js is the same for 43 and 44.
import GLib from 'gi://GLib';
import Gio from 'gi://Gio';
import Meta from 'gi://Meta';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const PATH = '/org/vorlaneskellup/VorlaneSkellup';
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
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, PATH);
        this._tracker = global.backend?.get_cursor_tracker?.() ??
            Meta.CursorTracker.get_for_display(global.display);
        this._moved = this._tracker.connect('position-invalidated', () => this._onMoved());
    }

    disable() {
        this._tracker.disconnect(this._moved);
        this._tracker = null;
        if (this._timeout)
            GLib.source_remove(this._timeout);
        this._timeout = 0;
        this._object.unexport();
        this._object = null;
    }

    Get() {
        const [x, y] = global.get_pointer();
        return [x, y];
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
        this._object.emit_signal('Moved', new GLib.Variant('(ii)', [x, y]));
    }
}
