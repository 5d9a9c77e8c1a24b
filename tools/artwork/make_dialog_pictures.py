#!/usr/bin/env python3
"""Makes the pictures of the content dialogs (our own artwork), written as PNG with the standard library only:
the dialog background (662 x 1012, a violet-to-orange gradient with a lighter curved band and rounded corners)
and the two thumbnail placeholders (500 x 500, a camera and a sine wave outlined in grey on a dark blue-grey
field with soft waves). Run once; the pictures are kept in resources/artwork.

    python3 tools/artwork/make_dialog_pictures.py resources/artwork
"""
import math
import struct
import sys
import zlib


def png_rgba(path, width, height, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = bytearray()
    previous = bytes(width * 4)
    for row in rows:
        raw.append(2)
        raw.extend((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def corner_alpha(x, y, width, height, radius):
    """Coverage of a rounded rectangle at the pixel centre (x, y), softened over one pixel."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    return max(0.0, min(1.0, radius - d + 0.5))


def background(width, height):
    top, bottom = (0x4B, 0x2A, 0x8C), (0xC8, 0x6A, 0x2E)
    for y in range(height):
        v = y / (height - 1)
        row = bytearray(width * 4)
        for x in range(width):
            u = x / (width - 1)
            t = min(1.0, max(0.0, 0.75 * v + 0.25 * u))
            r, g, b = mix(top, bottom, t * t * (3 - 2 * t))
            # A lighter curved band across the upper third.
            curve = 0.28 + 0.10 * math.sin(u * math.pi * 1.3 + 0.4)
            band = math.exp(-((v - curve) / 0.07) ** 2) * 0.22
            r, g, b = mix((r, g, b), (255, 255, 255), band)
            a = int(round(255 * corner_alpha(x, y, width, height, 18)))
            row[x * 4:x * 4 + 4] = bytes((r, g, b, a))
        yield bytes(row)


def placeholder(size, outline):
    """A dark blue-grey field with soft waves and a grey outline drawn by `outline(x, y)` (a distance)."""
    base, wave = (0x2B, 0x30, 0x3C), (0x36, 0x3C, 0x4B)
    grey = (0x8A, 0x8F, 0x9A)
    for y in range(size):
        v = y / size
        row = bytearray(size * 4)
        for x in range(size):
            u = x / size
            w = 0.0
            for freq, phase, level in ((2.0, 0.3, 0.72), (3.1, 1.7, 0.82)):
                edge = level + 0.05 * math.sin(u * math.pi * freq + phase)
                w = max(w, 1.0 if v > edge else 0.0)
            colour = mix(base, wave, w * 0.8)
            d = outline(x + 0.5, y + 0.5)
            ink = max(0.0, min(1.0, 9.0 - d))
            r, g, b = mix(colour, grey, ink)
            row[x * 4:x * 4 + 4] = bytes((r, g, b, 255))
        yield bytes(row)


def rounded_box_distance(px, py, cx, cy, hw, hh, radius):
    qx = abs(px - cx) - hw + radius
    qy = abs(py - cy) - hh + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return abs(outside + min(max(qx, qy), 0.0) - radius)


def camera(px, py):
    body = rounded_box_distance(px, py, 250, 265, 130, 90, 22)
    lens = abs(math.hypot(px - 250, py - 265) - 55)
    top = rounded_box_distance(px, py, 250, 168, 45, 16, 8) if py < 176 else 1e9
    return min(body, lens, top)


def sine(px, py):
    if px < 90 or px > 410:
        return 1e9
    best = 1e9
    for sx in range(int(px) - 12, int(px) + 13, 2):
        if 90 <= sx <= 410:
            sy = 250 - 80 * math.sin((sx - 90) / 320 * 2 * math.pi)
            best = min(best, math.hypot(px - sx, py - sy))
    return best


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "resources/artwork"
    png_rgba(folder + "/DialogBackground.png", 662, 1012, background(662, 1012))
    png_rgba(folder + "/ImagePlaceholder.png", 500, 500, placeholder(500, camera))
    png_rgba(folder + "/PreviewPlaceholder.png", 500, 500, placeholder(500, sine))


if __name__ == "__main__":
    main()
