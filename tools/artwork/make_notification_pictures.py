#!/usr/bin/env python3
"""Makes the notification pictures (our own artwork): a 512 x 512 music note on a violet field (a
notification row's icon) and a 14 x 15 grey bell (the side panel's overlays), written as RGBA PNG with the
standard library only. Run once; the pictures are kept in resources/artwork.

    python3 tools/artwork/make_notification_pictures.py resources/artwork
"""
import math
import struct
import sys
import zlib


def png_rgba(path, width, height, pixel):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def coverage(inside, x, y, samples=3):
    """The share of a pixel's sub-samples for which inside(px, py) holds (soft edges)."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def note(u, v):
    """A beamed pair of eighth notes in the unit square."""
    def head(cx, cy):
        dx, dy = (u - cx) / 0.11, (v - cy) / 0.075
        c, s = math.cos(-0.35), math.sin(-0.35)
        return (dx * c - dy * s) ** 2 + (dx * s + dy * c) ** 2 <= 1.0
    stems = (0.355 <= u <= 0.39 and 0.25 <= v <= 0.72) or (0.675 <= u <= 0.71 and 0.21 <= v <= 0.66)
    beam_top = 0.25 - (u - 0.355) * (0.04 / 0.355)
    beam = 0.355 <= u <= 0.71 and beam_top <= v <= beam_top + 0.07
    return head(0.29, 0.73) or head(0.61, 0.67) or stems or beam


def note_pixel(x, y):
    u, v = x / 512.0, y / 512.0
    # A diagonal violet-to-blue field.
    t = (u + v) / 2.0
    bg = (int(0x6B + (0x3A - 0x6B) * t), int(0x4C + (0x6F - 0x4C) * t), int(0xD6 + (0xE0 - 0xD6) * t))
    if 0.15 < u < 0.85 and 0.12 < v < 0.88:
        a = coverage(lambda px, py: note(px / 512.0, py / 512.0), x, y, 2)
    else:
        a = 0.0
    return tuple(int(c + (255 - c) * a) for c in bg) + (255,)


def bell(u, v):
    """A bell in a 14 x 15 box (units of pixels)."""
    cx = 7.0
    if 1.0 <= v <= 2.2 and abs(u - cx) <= 1.0:
        return True
    if 2.0 <= v <= 11.0:
        half = 3.2 + (v - 2.0) * 0.35
        if v < 4.0:
            half = math.sqrt(max(0.0, 1 - ((4.0 - v) / 2.2) ** 2)) * 3.9
        return abs(u - cx) <= half
    if 11.0 < v <= 12.2:
        return abs(u - cx) <= 6.5
    return (u - cx) ** 2 + (v - 13.2) ** 2 <= 1.6


def bell_pixel(x, y):
    a = coverage(bell, x, y, 4)
    return (0x9A, 0x9C, 0xA0, int(255 * a))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/artwork"
    png_rgba(folder + "/NotificationNote.png", 512, 512, note_pixel)
    png_rgba(folder + "/NotificationBell.png", 14, 15, bell_pixel)


if __name__ == "__main__":
    main()
