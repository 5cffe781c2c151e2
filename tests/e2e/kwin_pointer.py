"""Moves the pointer of a KWin session through KWin's fake input protocol
(org_kde_kwin_fake_input), spoken directly on the Wayland socket: no
library, no generated code. One command a line on standard input, "ok"
once KWin has handled it:

    move X Y       the pointer to (X, Y), in the compositor's pixels
    button 1|0     the left button down or up

KWin offers the protocol only where KWIN_WAYLAND_NO_PERMISSION_CHECKS=1
lets any client have it.
"""

import os
import socket
import struct
import sys

BTN_LEFT = 0x110


class Connection:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.last_id = 1  # the display
        self.received = b""

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, target, opcode, payload=b""):
        header = struct.pack("<II", target, (8 + len(payload)) << 16 | opcode)
        self.socket.sendall(header + payload)

    def event(self):
        """The next event: (object, opcode, arguments)."""
        while len(self.received) < 8 or \
                len(self.received) < struct.unpack_from("<I", self.received, 4)[0] >> 16:
            chunk = self.socket.recv(65536)
            if not chunk:
                sys.exit("kwin_pointer: the compositor closed the connection")
            self.received += chunk
        target, word = struct.unpack_from("<II", self.received)
        size = word >> 16
        body, self.received = self.received[8:size], self.received[size:]
        return target, word & 0xFFFF, body


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(body, at):
    size = struct.unpack_from("<I", body, at)[0]
    return body[at + 4:at + 3 + size].decode(), at + 4 + (size + 3) // 4 * 4


def fixed(value):
    return struct.pack("<i", round(value * 256))


def main():
    wire = Connection(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"]))
    registry = wire.new_id()
    wire.send(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    offered = []

    def round_trip():
        done = wire.new_id()
        wire.send(1, 0, struct.pack("<I", done))  # wl_display.sync
        while True:
            target, opcode, body = wire.event()
            if target == done:
                return
            if target == 1 and opcode == 0:
                sys.exit(f"kwin_pointer: protocol error {body!r}")
            if target == registry and opcode == 0:  # wl_registry.global
                name = struct.unpack_from("<I", body)[0]
                interface, at = read_string(body, 4)
                offered.append((name, interface, struct.unpack_from("<I", body, at)[0]))

    round_trip()
    found = [g for g in offered if g[1] == "org_kde_kwin_fake_input"]
    if not found or found[0][2] < 3:
        sys.exit("kwin_pointer: KWin offers no fake input with absolute motion")
    name, interface, _ = found[0]
    fake = wire.new_id()
    wire.send(registry, 0, struct.pack("<I", name) + string(interface) +
              struct.pack("<II", 3, fake))  # wl_registry.bind
    wire.send(fake, 0, string("e2e") + string("moves the pointer for the tests"))
    round_trip()
    print("ok", flush=True)
    for line in sys.stdin:
        words = line.split()
        if words[0] == "move":
            wire.send(fake, 9, fixed(float(words[1])) + fixed(float(words[2])))
        elif words[0] == "button":
            wire.send(fake, 2, struct.pack("<II", BTN_LEFT, int(words[1])))
        else:
            sys.exit(f"kwin_pointer: no command {words[0]}")
        round_trip()
        print("ok", flush=True)


if __name__ == "__main__":
    main()
