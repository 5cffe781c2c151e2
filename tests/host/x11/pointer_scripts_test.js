// The scripts that tell the Linux program where the pointer is, run against
// fakes of what KWin and GNOME Shell give them, on a clock of their own:
// the first position at once, at most one a throttle interval while the
// pointer moves, the last one always, and no wake-up while it is still. The
// shell extension tells only the programs that asked, while they are there.
//
//   node pointer_scripts_test.js KWIN_SCRIPT EXTENSION_FOLDER LEGACY_EXTENSION
//
// (LEGACY_EXTENSION: the legacy style's code, as the build makes it from
// the module style's).
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const vm = require('vm');

// Timers on a fake clock, in milliseconds.
class Clock {
    constructor() {
        this.now = 0;
        this.timers = new Map();
        this.nextId = 1;
        this.wakeUps = 0;
    }

    add(delay, callback) {
        const id = this.nextId++;
        this.timers.set(id, {at: this.now + delay, delay, callback});
        return id;
    }

    remove(id) {
        this.timers.delete(id);
    }

    // Runs every timer due up to the time given, in order.
    advance(to) {
        for (;;) {
            let first = null;
            for (const [id, timer] of this.timers) {
                if (timer.at <= to && (first === null || timer.at < this.timers.get(first).at))
                    first = id;
            }
            if (first === null)
                break;
            const timer = this.timers.get(first);
            this.now = timer.at;
            this.wakeUps++;
            if (timer.callback())
                timer.at += timer.delay;
            else
                this.timers.delete(first);
        }
        this.now = to;
    }
}

function signal() {
    const handlers = [];
    return {
        connect(handler) {
            handlers.push(handler);
            return handlers.length;
        },
        disconnect(id) {
            handlers[id - 1] = null;
        },
        emit() {
            for (const handler of handlers) {
                if (handler)
                    handler();
            }
        },
        connected() {
            return handlers.filter(h => h).length;
        },
    };
}

// What the KWin script sees: QTimer, workspace and callDBus.
function kwin(scriptFile) {
    const clock = new Clock();
    const sent = [];
    const moved = signal();
    const workspace = {cursorPos: {x: 640, y: 400}, cursorPosChanged: moved};
    class QTimer {
        constructor() {
            this.singleShot = false;
            this.interval = 0;
            this.id = 0;
            this.timeout = signal();
        }

        get active() {
            return this.id !== 0;
        }

        start() {
            clock.remove(this.id);
            this.id = clock.add(this.interval, () => {
                if (this.singleShot)
                    this.id = 0;
                this.timeout.emit();
                return !this.singleShot && this.id !== 0;
            });
        }
    }
    const context = vm.createContext({
        QTimer,
        workspace,
        Math,
        callDBus: (...args) => sent.push({at: clock.now, args}),
    });
    const names = 'var service = "org.example.Test"; var path = "/org/example/Test"; ' +
        'var iface = "org.example.Test"; var method = "Pointer"; var interval = 60;\n';
    vm.runInContext(names + fs.readFileSync(scriptFile, 'utf8'), context, {filename: scriptFile});
    return {
        clock,
        positions: () => sent.map(s => [s.at, s.args[4], s.args[5]]),
        sent,
        move(at, x, y) {
            clock.advance(at);
            workspace.cursorPos = {x, y};
            moved.emit();
        },
        interval: 60,
    };
}

// What the shell extension sees, for either style: GLib, Gio, Meta, global,
// and a bus whose clients come and go.
function shell(extensionFile, moduleStyle) {
    const clock = new Clock();
    const sent = [];
    const moved = signal();
    let pointer = [640, 400];
    const exported = {path: null};
    const connection = {name: 'session'};
    const watches = new Map();  // id -> {name, vanished}
    let nextWatch = 1;
    const GLib = {
        PRIORITY_DEFAULT: 0,
        SOURCE_REMOVE: false,
        SOURCE_CONTINUE: true,
        timeout_add: (priority, delay, callback) => clock.add(delay, callback),
        source_remove: id => clock.remove(id),
        Variant: class {
            constructor(type, value) {
                this.type = type;
                this.value = value;
            }
        },
    };
    const Gio = {
        BusNameWatcherFlags: {NONE: 0},
        bus_watch_name_on_connection: (bus, name, flags, appeared, vanished) => {
            assert.strictEqual(bus, connection);
            watches.set(nextWatch, {name, vanished});
            return nextWatch++;
        },
        bus_unwatch_name: id => {
            assert.ok(watches.delete(id), `no watch ${id} to end`);
        },
        DBus: {
            session: {
                ...connection,
                emit_signal: (destination, where, iface, name, variant) =>
                    sent.push({at: clock.now, destination, where, iface, name, variant}),
            },
        },
        DBusExportedObject: {
            wrapJSObject: (xml, object) => ({
                xml,
                object,
                export: (bus, where) => {
                    exported.path = where;
                },
                unexport: () => {
                    exported.path = null;
                },
                emit_signal: (name, variant) =>
                    sent.push({at: clock.now, destination: null, name, variant}),
            }),
        },
    };
    // A GObject's signals: connect(name, handler).
    const tracker = {
        connect: (name, handler) => {
            assert.strictEqual(name, 'position-invalidated');
            return moved.connect(handler);
        },
        disconnect: id => moved.disconnect(id),
    };
    const Meta = {CursorTracker: {get_for_display: () => tracker}};
    const global = {display: {}, get_pointer: () => [...pointer, 0]};
    let extension;
    const source = fs.readFileSync(extensionFile, 'utf8');
    if (moduleStyle) {
        // The module's imports become the fakes; its class is what it exports.
        const script = source
            .replace(/^import (\w+) from 'gi:\/\/\w+';$/mg, 'const $1 = gi.$1;')
            .replace(/^import \{Extension\} from '[^']*';$/m, 'const {Extension} = shell;')
            .replace(/^export default class (\w+)/m, 'result.Class = class $1');
        assert.ok(!/^\s*(import|export)\b/m.test(script), 'the module has other imports');
        const context = vm.createContext({
            gi: {GLib, Gio, Meta},
            shell: {Extension: class {}},
            global,
            result: {},
        });
        vm.runInContext(script, context, {filename: extensionFile});
        extension = new context.result.Class();
    } else {
        const context = vm.createContext({imports: {gi: {GLib, Gio, Meta}}, global});
        vm.runInContext(`${source}\nthis.made = init();`, context, {filename: extensionFile});
        extension = context.made;
    }
    return {
        clock,
        extension,
        exported,
        moved,
        watches,
        // A client's Get, as GJS hands it to the extension: the answer.
        get(sender) {
            let answer = null;
            extension.GetAsync([], {
                get_sender: () => sender,
                get_connection: () => connection,
                return_value: variant => {
                    answer = variant;
                },
            });
            assert.strictEqual(answer.type, '(ii)');
            return [...answer.value];
        },
        // A client's connection closed: the bus tells every watch of it.
        vanish(sender) {
            for (const watch of [...watches.values()]) {
                if (watch.name === sender)
                    watch.vanished(connection, sender);
            }
        },
        positions: () => sent.map(s => [s.at, ...s.variant.value]),
        sent,
        move(at, x, y) {
            clock.advance(at);
            pointer = [x, y];
            moved.emit();
        },
        interval: 70,
    };
}

// A burst of motion every 10 ms from 1000 ms for 300 ms, ending at (900, 50).
function burst(route) {
    for (let t = 0; t <= 300; t += 10)
        route.move(1000 + t, 100 + t, 700 - 2 * t);
    route.move(1305, 900, 50);
}

function checkThrottle(name, route, first) {
    const wakeUpsBefore = route.clock.wakeUps;
    burst(route);
    route.clock.advance(5000);
    const calls = route.positions().slice(first);
    assert.deepStrictEqual(calls[0], [1000, 100, 700], `${name}: the first move goes at once`);
    for (let i = 1; i < calls.length; i++) {
        assert.ok(calls[i][0] - calls[i - 1][0] >= route.interval,
            `${name}: ${calls[i][0] - calls[i - 1][0]} ms between two positions`);
    }
    assert.deepStrictEqual(calls[calls.length - 1].slice(1), [900, 50],
        `${name}: the last position is sent`);
    assert.ok(calls[calls.length - 1][0] <= 1305 + route.interval,
        `${name}: the last position waits at most one interval`);
    // 306 ms of motion: no more than one position an interval, and some.
    assert.ok(calls.length >= 4 && calls.length <= 1 + Math.ceil(306 / route.interval) + 1,
        `${name}: ${calls.length} positions for 306 ms`);
    // Still from 1305 ms: at most the one wake-up that finds nothing new.
    const lastCall = calls[calls.length - 1][0];
    const wakeUps = route.clock.wakeUps - wakeUpsBefore;
    assert.ok(route.clock.timers.size === 0, `${name}: a timer still runs while still`);
    assert.ok(wakeUps <= calls.length + 1, `${name}: ${wakeUps} wake-ups for ${calls.length}`);
    assert.ok(lastCall < 5000);
}

const [kwinScript, extensionFolder, legacyExtension] = process.argv.slice(2);

{
    const route = kwin(kwinScript);
    assert.deepStrictEqual(route.positions(), [[0, 640, 400]], 'KWin: the position at load');
    assert.deepStrictEqual(route.sent[0].args.slice(0, 4),
        ['org.example.Test', '/org/example/Test', 'org.example.Test', 'Pointer']);
    route.clock.advance(900);
    checkThrottle('KWin', route, 1);
    // KWin 6's doubles go as whole pixels.
    route.move(6000, 10.4, 20.6);
    assert.deepStrictEqual(route.positions().pop(), [6000, 10, 21], 'KWin: doubles rounded');
}

for (const [style, file, moduleStyle] of [
    ['legacy', legacyExtension, false],
    ['module', path.join(extensionFolder, 'extension.js'), true],
]) {
    const name = `GNOME Shell extension (${style})`;
    const route = shell(file, moduleStyle);
    const program = ':1.7';
    route.extension.enable();
    assert.strictEqual(route.exported.path, '/org/vorlaneskellup/VorlaneSkellup', name);
    // Enabled, it watches nothing and sends nothing until a program asks.
    route.move(100, 5, 5);
    assert.strictEqual(route.moved.connected(), 0, `${name}: the pointer tracked before a Get`);
    assert.deepStrictEqual(route.positions(), [], `${name}: sent before a Get`);
    assert.deepStrictEqual(route.get(program), [5, 5], `${name}: Get`);
    assert.deepStrictEqual(route.positions(), [], `${name}: nothing before a move`);
    checkThrottle(name, route, 0);
    // Sent to the program alone, never to all.
    assert.ok(route.sent.every(s => s.name === 'Moved' && s.variant.type === '(ii)' &&
        s.destination === program && s.where === '/org/vorlaneskellup/VorlaneSkellup' &&
        s.iface === 'org.vorlaneskellup.VorlaneSkellup.Shell'), `${name}: what was sent`);
    // Asking again adds nothing; a second program is told too, each alone.
    route.get(program);
    route.get(':1.9');
    assert.strictEqual(route.watches.size, 2, `${name}: one watch a program`);
    route.move(6000, 7, 7);
    assert.deepStrictEqual(route.sent.slice(-2).map(s => s.destination).sort(), [program, ':1.9'],
        `${name}: the two programs told`);
    // The programs gone, in the middle of a burst: no timer, no handler.
    route.move(6010, 8, 8);
    route.vanish(':1.9');
    route.vanish(program);
    const told = route.sent.length;
    route.move(6100, 9, 9);
    route.clock.advance(7000);
    assert.strictEqual(route.sent.length, told, `${name}: sent after the program went`);
    assert.strictEqual(route.clock.timers.size, 0, `${name}: a timer outlives the program`);
    assert.strictEqual(route.moved.connected(), 0, `${name}: tracked after the program went`);
    assert.strictEqual(route.watches.size, 0, `${name}: names still watched`);
    // Asked again, it tells again; disabled in the middle of a burst: no
    // timer, no handler, no watch, no object.
    route.get(program);
    route.move(8000, 1, 1);
    route.move(8010, 2, 2);
    route.extension.disable();
    assert.strictEqual(route.clock.timers.size, 0, `${name}: a timer outlives disable`);
    assert.strictEqual(route.moved.connected(), 0, `${name}: still connected`);
    assert.strictEqual(route.watches.size, 0, `${name}: names watched after disable`);
    assert.strictEqual(route.exported.path, null, `${name}: still exported`);
    // Enabled again, it works as before, for a program that asks.
    route.extension.enable();
    route.move(9000, 4, 4);
    assert.strictEqual(route.moved.connected(), 0, `${name}: enabled again, tracked unasked`);
    route.get(program);
    route.move(9100, 3, 3);
    assert.deepStrictEqual(route.positions().pop(), [9100, 3, 3], `${name}: enabled again`);
    route.extension.disable();
}

// Both styles run on the shell versions of their own, and none on both: two
// extensions, so that one package serves every shell from 43 to 51.
{
    const legacy = JSON.parse(fs.readFileSync(path.join(extensionFolder, 'legacy',
        'metadata.json'), 'utf8'));
    const modern = JSON.parse(fs.readFileSync(path.join(extensionFolder, 'metadata.json'),
        'utf8'));
    assert.strictEqual(modern.uuid, path.basename(path.resolve(extensionFolder)));
    assert.notStrictEqual(legacy.uuid, modern.uuid);
    for (const v of ['43', '44'])
        assert.ok(legacy['shell-version'].includes(v) && !modern['shell-version'].includes(v), v);
    for (const v of ['45', '46', '47', '48', '49', '50', '51'])
        assert.ok(modern['shell-version'].includes(v) && !legacy['shell-version'].includes(v), v);
}

console.log('pointer scripts: all cases pass');
