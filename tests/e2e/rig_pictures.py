"""Pictures of the screen, and the face picture they are checked against."""

import os
import subprocess

from rig_facts import HERE
from rig_wait import CaseFailed

FACE_BMP = os.path.join(HERE, "..", "..", "assets", "face.bmp")


class Image:
    def __init__(self, width, height, data, path, origin=(0, 0)):
        self.width, self.height, self.data, self.path = width, height, data, path
        self.origin = origin

    def save(self):
        """Writes the picture to its PNG file and says where."""
        header = f"P6 {self.width} {self.height} 255\n".encode()
        subprocess.run(["convert", "ppm:-", self.path], input=header + self.data, check=True,
                       timeout=60)
        return self.path

    @classmethod
    def from_ppm(cls, ppm, path, origin=(0, 0)):
        # "P6 <width> <height> <max>" and one blank, then the bytes.
        fields, at = [], 0
        while len(fields) < 4:
            while at < len(ppm) and ppm[at:at + 1].isspace():
                at += 1
            start = at
            while at < len(ppm) and not ppm[at:at + 1].isspace():
                at += 1
            if at == start:
                raise CaseFailed(f"no picture could be read from {path}")
            fields.append(ppm[start:at])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise CaseFailed(f"{path} is not an 8-bit picture: {fields}")
        width, height = int(fields[1]), int(fields[2])
        data = ppm[at + 1: at + 1 + width * height * 3]
        if len(data) < width * height * 3:
            raise CaseFailed(f"{path} holds {len(data)} bytes of a {width} x {height} picture")
        return cls(width, height, data, path, origin)

    def pixel(self, x, y):
        """The colour at a screen point; None outside the picture."""
        x, y = x - self.origin[0], y - self.origin[1]
        if not (0 <= x < self.width and 0 <= y < self.height):
            return None
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])


def load_face():
    """The face picture's pixels as rows of (r, g, b), top row first."""
    with open(FACE_BMP, "rb") as f:
        data = f.read()
    offset = int.from_bytes(data[10:14], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height):
        start = offset + (height - 1 - y) * stride
        row = data[start:start + width * 3]
        rows.append([(row[i + 2], row[i + 1], row[i]) for i in range(0, width * 3, 3)])
    return rows


def wrong_face_pixels(where, points, face=None):
    """For wait_picture: the points of the face (client pixels) that do not
    show the picture with the window at where."""
    face = face or load_face()

    def wrong(shot):
        return [((x, y), shot.pixel(where[0] + x, where[1] + y), face[y][x]) for x, y in points
                if shot.pixel(where[0] + x, where[1] + y) != face[y][x]]
    return wrong
