"""Pictures as the harness handles them: screen rectangles, RGB images read from binary PPM (what
ImageMagick and grim write) and written as PNG or PPM."""

from __future__ import annotations

import dataclasses
import os
import struct
import zlib
from pathlib import Path


@dataclasses.dataclass(frozen=True)
class Rect:
    x: int
    y: int
    w: int
    h: int

    @property
    def right(self) -> int:
        return self.x + self.w

    @property
    def bottom(self) -> int:
        return self.y + self.h

    def centre(self) -> tuple[int, int]:
        return self.x + self.w // 2, self.y + self.h // 2

    def grown(self, margin: int) -> "Rect":
        return Rect(self.x - margin, self.y - margin, self.w + 2 * margin, self.h + 2 * margin)


class Image:
    """An RGB picture, 3 bytes a pixel, rows top to bottom."""

    def __init__(self, width: int, height: int, data: bytes):
        if len(data) != width * height * 3:
            raise ValueError(f"{width}x{height} RGB needs {width * height * 3} bytes, got {len(data)}")
        self.width = width
        self.height = height
        self.data = data

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            return (0, 0, 0)  # off-screen parts of a window read as black, like the margin
        i = (y * self.width + x) * 3
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def crop(self, rect: Rect) -> "Image":
        rows = []
        for y in range(rect.y, rect.bottom):
            if 0 <= y < self.height:
                row = bytearray(rect.w * 3)
                for x in range(max(rect.x, 0), min(rect.right, self.width)):
                    i = (y * self.width + x) * 3
                    j = (x - rect.x) * 3
                    row[j:j + 3] = self.data[i:i + 3]
                rows.append(bytes(row))
            else:
                rows.append(bytes(rect.w * 3))
        return Image(rect.w, rect.h, b"".join(rows))

    def scaled(self, factor: int) -> "Image":
        """Nearest-neighbour enlargement, so that small crops are easy to look at."""
        rows = []
        for y in range(self.height):
            line = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            big = b"".join(line[x * 3:x * 3 + 3] * factor for x in range(self.width))
            rows.extend([big] * factor)
        return Image(self.width * factor, self.height * factor, b"".join(rows))

    @classmethod
    def from_ppm(cls, blob: bytes) -> "Image":
        # Binary PPM: "P6", width, height, maxval separated by whitespace, '#' comments allowed.
        fields: list[bytes] = []
        pos = 0
        while len(fields) < 4:
            while pos < len(blob) and blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            start = pos
            while pos < len(blob) and not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        pos += 1  # exactly one whitespace byte ends the header
        if fields[0] != b"P6":
            raise ValueError(f"not a binary PPM: {fields[0]!r}")
        width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
        if maxval < 256:
            data = blob[pos:pos + width * height * 3]
            if maxval != 255:
                data = bytes(v * 255 // maxval for v in data)
        else:
            # Two bytes a sample, most significant first.
            raw = blob[pos:pos + width * height * 6]
            data = bytes((raw[i] << 8 | raw[i + 1]) * 255 // maxval for i in range(0, len(raw), 2))
        return cls(width, height, data)

    def save_ppm(self, path: os.PathLike | str) -> Path:
        path = Path(path)
        path.write_bytes(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data)
        return path

    def save_png(self, path: os.PathLike | str) -> Path:
        path = Path(path)

        def chunk(kind: bytes, body: bytes) -> bytes:
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        stride = self.width * 3
        raw = b"".join(b"\x00" + self.data[y * stride:(y + 1) * stride] for y in range(self.height))
        png = (b"\x89PNG\r\n\x1a\n"
               + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
               + chunk(b"IDAT", zlib.compress(raw, 6))
               + chunk(b"IEND", b""))
        path.write_bytes(png)
        return path

