#!/usr/bin/env python3
"""Makes the landing pages' background pictures (our own artwork): dark fields with soft glowing sound
waves, written as PNG with the standard library only. Run once; the pictures are kept in resources/artwork.

    python3 tools/artwork/make_landing_pictures.py resources/artwork
"""
import math
import struct
import sys
import zlib


def png(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    previous = bytes(width * 3)
    for row in rows:
        # Filter "Up": smooth pictures compress far better as differences from the row above.
        raw.append(2)
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def picture(width, height, hue, waves):
    """Rows of a dark picture whose right half carries glowing sine waves in the colour hue (r, g, b)."""
    base = (0x23, 0x24, 0x26)
    for y in range(height):
        v = y / height
        row = bytearray(width * 3)
        for x in range(0, width, 2):
            u = x / width
            glow = 0.0
            for (freq, amp, phase, weight) in waves:
                centre = 0.5 + amp * math.sin(freq * u * math.pi * 2 + phase) * (0.2 + u)
                d = abs(v - centre)
                glow += weight * max(0.0, 1.0 - d * 14.0) ** 3
            glow *= max(0.0, (u - 0.25) / 0.75) ** 1.5
            glow = min(1.0, glow)
            shade = 1.0
            px = bytes(int(min(255, base[i] * shade + hue[i] * glow)) for i in range(3))
            row[x * 3:x * 3 + 3] = px
            if x + 1 < width:
                row[x * 3 + 3:x * 3 + 6] = px
        yield bytes(row)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/artwork"
    png(folder + "/LandingPlugins.png", 2263, 1550,
        picture(2263, 1550, (0x5B, 0x22, 0xE6), [(1.5, 0.25, 0.0, 1.0), (2.5, 0.18, 1.3, 0.6), (4.0, 0.1, 2.1, 0.4)]))
    png(folder + "/LandingSoundLibrary.png", 2262, 1550,
        picture(2262, 1550, (0x70, 0x70, 0xEE), [(1.0, 0.3, 0.7, 1.0), (3.0, 0.15, 0.2, 0.7), (5.0, 0.08, 2.9, 0.5)]))


if __name__ == "__main__":
    main()
