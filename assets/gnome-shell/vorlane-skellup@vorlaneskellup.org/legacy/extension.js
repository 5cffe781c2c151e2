// Publishes the pointer's position on the shell's session bus connection,
// for the Vorlane Skellup program: the method Get, and the signal Moved at
// most once in 70 ms while the pointer moves, nothing while it is still.
// GNOME Shell 43 and 44; ../extension.js is the same for 45 and later.
const {GLib, Gio, Meta} = imports.gi;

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

class VorlaneSkellupPointer {
    enable() {
        this._pending = false;
        this._timeout = 0;
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this);
        this._object.export(Gio.DBus.session, PATH);
        this._tracker = Meta.CursorTracker.get_for_display(global.display);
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

// eslint-disable-next-line no-unused-vars
function init() {
    return new VorlaneSkellupPointer();
}
