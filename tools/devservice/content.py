"""Bytes of the catalogue's files, made on demand from small recipes, and the addresses they are served at.

A recipe is a JSON object kept with each file in the store:
  {"wav": {"freq": F, "ms": D, "wave": "sine"|"saw"|"square"|"pulse"|"noise", "rate": R}}
                                a mono 16-bit PCM WAV tone (also used for samples and the ".ogg" previews)
  {"text": "..."}               the UTF-8 text itself (the XML of sound sources, dispatch tables and presets)
  {"upload": "<sha256>"}        the bytes that a user sent through the upload flow, kept in DATA/uploads/
The same recipe always gives the same bytes, so the fingerprint stored at generation time stays true.
"""

import array
import functools
import hashlib
import io
import json
import math
import os
import random
import re
import struct
import sys
import wave
import zlib

try:  # signed file addresses, where the emulator has them
    import signing
except ImportError:
    signing = None

MAX_IMAGE_SIDE = 1024


def file_url(service, path):
    """The address of a file the emulator serves; every address handed to a client goes through here, and
    is signed when the emulator signs its file addresses."""
    url = service.base_url + path.lstrip("/")
    sign = getattr(signing, "sign_handed_out", None)
    return sign(url) if sign else url


def address_refusal(request):
    """None when the request may fetch the file at its address (a valid signature where addresses are
    signed), else the reason it may not."""
    verify = getattr(signing, "verify", None)
    return verify(request.path, request.query) if verify else None


def content_url(service, sound_id, filename):
    return file_url(service, "files/content/%d/%s" % (sound_id, _url_name(filename)))


def preview_url(service, sound_id, filename):
    base = filename.rsplit(".", 1)[0] if "." in filename else filename
    return file_url(service, "files/preview/%d/%s.ogg" % (sound_id, _url_name(base)))


def image_path(seed, width, height):
    """The served path of a generated picture; the seed is a plain word of letters, digits and dashes."""
    return "files/image/%dx%d/%s.png" % (width, height, seed)


def image_url(service, path):
    return file_url(service, path) if path else ""


def _url_name(name):
    from urllib.parse import quote
    return quote(name, safe="")


# Audio ---------------------------------------------------------------------------------------------

@functools.lru_cache(maxsize=512)
def _cycle(freq, wave_kind, rate):
    """One period of the tone as 16-bit samples."""
    period = max(2, int(round(rate / max(20.0, float(freq)))))
    noise = random.Random(int(freq * 1000) ^ rate)
    values = array.array("h")
    for i in range(period):
        phase = i / period
        if wave_kind == "saw":
            value = 2.0 * phase - 1.0
        elif wave_kind == "square":
            value = 1.0 if phase < 0.5 else -1.0
        elif wave_kind == "pulse":
            value = 1.0 if phase < 0.2 else -0.25
        elif wave_kind == "noise":
            value = noise.uniform(-1.0, 1.0)
        else:
            value = math.sin(2.0 * math.pi * phase)
        values.append(int(value * 9000))
    return values


def wav_bytes(freq=220.0, ms=500, wave_kind="sine", rate=22050):
    """A short tone with a fade in and out, made by repeating one computed cycle (cheap for thousands)."""
    frames = max(1, int(rate * ms / 1000))
    cycle = _cycle(float(freq), wave_kind, int(rate))
    samples = cycle * (frames // len(cycle) + 1)
    del samples[frames:]
    # Fades over the first and last 64 frames keep the edges from clicking.
    fade = min(64, frames // 2)
    for index in range(fade):
        gain = index / float(fade)
        samples[index] = int(samples[index] * gain)
        samples[frames - 1 - index] = int(samples[frames - 1 - index] * gain)
    if sys.byteorder != "little":
        samples.byteswap()
    out = io.BytesIO()
    with wave.open(out, "wb") as writer:
        writer.setnchannels(1)
        writer.setsampwidth(2)
        writer.setframerate(rate)
        writer.writeframes(samples.tobytes())
    return out.getvalue()


# Pictures ------------------------------------------------------------------------------------------

def png_bytes(width, height, rgb_rows):
    raw = b"".join(b"\x00" + row for row in rgb_rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


@functools.lru_cache(maxsize=256)
def picture(seed, width, height):
    """A two-colour diagonal gradient with a few rings, its colours and ring centres taken from the seed."""
    digest = hashlib.sha256(seed.encode("utf-8")).digest()
    first = digest[0:3]
    second = digest[3:6]
    cx, cy = digest[6] / 255.0 * width, digest[7] / 255.0 * height
    spacing = 6 + digest[8] % 14
    rows = []
    for y in range(height):
        row = bytearray(width * 3)
        for x in range(width):
            t = (x + y) / float(max(1, width + height - 2))
            ring = int(math.hypot(x - cx, y - cy) / spacing) % 2
            for channel in range(3):
                value = first[channel] * (1.0 - t) + second[channel] * t
                row[x * 3 + channel] = int(value * (0.8 if ring else 1.0))
        rows.append(bytes(row))
    return png_bytes(width, height, rows)


IMAGE_PATH = re.compile(r"^/files/image/(\d{1,4})x(\d{1,4})/([A-Za-z0-9-]{1,80})\.png$")
BANNER_PATH = re.compile(r"^/files/image/(\d{1,4})x(\d{1,4})/([A-Za-z0-9-]{1,80})/([A-Za-z0-9-]{1,80})\.png$")

# A 5 x 7 capital font for the banners' titles: seven rows of five columns per character ("#" lit).
_FONT = {
    "A": ".###.|#...#|#...#|#####|#...#|#...#|#...#", "B": "####.|#...#|#...#|####.|#...#|#...#|####.",
    "C": ".###.|#...#|#....|#....|#....|#...#|.###.", "D": "####.|#...#|#...#|#...#|#...#|#...#|####.",
    "E": "#####|#....|#....|####.|#....|#....|#####", "F": "#####|#....|#....|####.|#....|#....|#....",
    "G": ".###.|#...#|#....|#.###|#...#|#...#|.####", "H": "#...#|#...#|#...#|#####|#...#|#...#|#...#",
    "I": ".###.|..#..|..#..|..#..|..#..|..#..|.###.", "J": "..###|...#.|...#.|...#.|...#.|#..#.|.##..",
    "K": "#...#|#..#.|#.#..|##...|#.#..|#..#.|#...#", "L": "#....|#....|#....|#....|#....|#....|#####",
    "M": "#...#|##.##|#.#.#|#.#.#|#...#|#...#|#...#", "N": "#...#|#...#|##..#|#.#.#|#..##|#...#|#...#",
    "O": ".###.|#...#|#...#|#...#|#...#|#...#|.###.", "P": "####.|#...#|#...#|####.|#....|#....|#....",
    "Q": ".###.|#...#|#...#|#...#|#.#.#|#..#.|.##.#", "R": "####.|#...#|#...#|####.|#.#..|#..#.|#...#",
    "S": ".####|#....|#....|.###.|....#|....#|####.", "T": "#####|..#..|..#..|..#..|..#..|..#..|..#..",
    "U": "#...#|#...#|#...#|#...#|#...#|#...#|.###.", "V": "#...#|#...#|#...#|#...#|#...#|.#.#.|..#..",
    "W": "#...#|#...#|#...#|#.#.#|#.#.#|#.#.#|.#.#.", "X": "#...#|#...#|.#.#.|..#..|.#.#.|#...#|#...#",
    "Y": "#...#|#...#|.#.#.|..#..|..#..|..#..|..#..", "Z": "#####|....#|...#.|..#..|.#...|#....|#####",
    "0": ".###.|#...#|#..##|#.#.#|##..#|#...#|.###.", "1": "..#..|.##..|..#..|..#..|..#..|..#..|.###.",
    "2": ".###.|#...#|....#|...#.|..#..|.#...|#####", "3": "####.|....#|....#|.###.|....#|....#|####.",
    "4": "...#.|..##.|.#.#.|#..#.|#####|...#.|...#.", "5": "#####|#....|####.|....#|....#|#...#|.###.",
    "6": ".###.|#....|#....|####.|#...#|#...#|.###.", "7": "#####|....#|...#.|..#..|.#...|.#...|.#...",
    "8": ".###.|#...#|#...#|.###.|#...#|#...#|.###.", "9": ".###.|#...#|#...#|.####|....#|....#|.###.",
    " ": ".....|.....|.....|.....|.....|.....|.....",
}


@functools.lru_cache(maxsize=128)
def banner(seed, title, width, height):
    """A wide picture for a featured pack: diagonal bands in the seed's two colours behind the title, written in
    capitals, as large as fits, centred with a dark shadow. Made a row at a time (the bands repeat along the
    diagonal), so that even large banners come quickly."""
    digest = hashlib.sha256(seed.encode("utf-8")).digest()
    first, second = digest[0:3], digest[3:6]
    band = 10 + digest[8] % 30
    span = width + height
    line = bytearray(span * 3)
    for d in range(span):
        t = d / float(max(1, span - 1))
        shade = 0.82 if (d // band) % 2 else 1.0
        for channel in range(3):
            line[d * 3 + channel] = int((first[channel] * (1.0 - t) + second[channel] * t) * shade)
    rows = [bytearray(line[(height - 1 - y) * 3:(height - 1 - y + width) * 3]) for y in range(height)]

    text = "".join(ch for ch in title.upper() if ch in _FONT).strip()[:40]
    if text:
        scale = max(1, min(height // 14, (width * 7 // 8) // (6 * len(text))))
        text_width, text_height = (6 * len(text) - 1) * scale, 7 * scale
        left, top = (width - text_width) // 2, (height - text_height) // 2
        shadow = max(1, scale // 2)
        for offset, colour in ((shadow, b"\x20\x20\x20"), (0, b"\xff\xff\xff")):
            for index, ch in enumerate(text):
                glyph = _FONT[ch].split("|")
                for gy, pattern in enumerate(glyph):
                    for gx, lit in enumerate(pattern):
                        if lit != "#":
                            continue
                        x0 = left + (index * 6 + gx) * scale + offset
                        y0 = top + gy * scale + offset
                        for y in range(max(0, y0), min(height, y0 + scale)):
                            x_from, x_to = max(0, x0), min(width, x0 + scale)
                            if x_from < x_to:
                                rows[y][x_from * 3:x_to * 3] = colour * (x_to - x_from)
    return png_bytes(width, height, [bytes(row) for row in rows])


def banner_path(seed, title, width, height):
    """The served path of a banner: the title travels in the path, as words joined by dashes."""
    words = re.sub(r"[^A-Za-z0-9]+", "-", title).strip("-")[:80].strip("-") or "untitled"
    return "files/image/%dx%d/%s/%s.png" % (width, height, seed, words)


def picture_for_path(path):
    """Bytes for an image path, or None when the path is not one of ours."""
    match = BANNER_PATH.match(path)
    if match:
        width, height = int(match.group(1)), int(match.group(2))
        if not (1 <= width <= MAX_IMAGE_SIDE and 1 <= height <= MAX_IMAGE_SIDE):
            return None
        return banner(match.group(3), match.group(4).replace("-", " "), width, height)
    match = IMAGE_PATH.match(path)
    if not match:
        return None
    width, height = int(match.group(1)), int(match.group(2))
    if not (1 <= width <= MAX_IMAGE_SIDE and 1 <= height <= MAX_IMAGE_SIDE):
        return None
    return picture(match.group(3), width, height)


# Recipes -------------------------------------------------------------------------------------------

def upload_path(data_dir, sha256):
    return os.path.join(data_dir, "uploads", sha256)


@functools.lru_cache(maxsize=4096)
def _made_bytes(recipe_text):
    """The bytes of a recipe that makes them (a tone, a text), the same every time; None for any other recipe.
    Kept for the next request: a pack download asks for the same few thousand files again and again."""
    recipe = json.loads(recipe_text) if recipe_text else {}
    if "wav" in recipe:
        tone = recipe["wav"]
        return wav_bytes(tone.get("freq", 220.0), tone.get("ms", 500), tone.get("wave", "sine"), tone.get("rate", 22050))
    if "text" in recipe:
        return recipe["text"].encode("utf-8")
    return None


def is_made(recipe_text):
    """Whether the recipe makes its bytes (a tone, a text), the same every time, rather than naming a file."""
    return _made_bytes(recipe_text) is not None


def bytes_of(recipe_text, data_dir=None):
    """The bytes a recipe stands for; None when an uploaded file is missing."""
    made = _made_bytes(recipe_text)
    if made is not None:
        return made
    recipe = json.loads(recipe_text) if recipe_text else {}
    if "upload" in recipe and data_dir:
        path = upload_path(data_dir, recipe["upload"])
        if os.path.isfile(path):
            with open(path, "rb") as stream:
                return stream.read()
        return None
    return b""


def preview_recipe(recipe_text):
    """The recipe of a sound's preview: the same tone, shorter, at a lower rate. None for uploads."""
    recipe = json.loads(recipe_text) if recipe_text else {}
    if "wav" not in recipe:
        return None
    tone = dict(recipe["wav"])
    tone["ms"] = min(tone.get("ms", 500), 400)
    tone["rate"] = 11025
    return json.dumps({"wav": tone}, sort_keys=True)


def fingerprint(data):
    return hashlib.sha256(data).hexdigest()


# Instrument content files --------------------------------------------------------------------------

def _attr(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def sound_source_xml(name, source_type, dispatch_name):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<soundSource version="3">\n'
            '  <fileHeader PresetName="%s" sourceType="%s" author="Velkora"/>\n'
            '  <dispatch file="%s"/>\n'
            '  <envelope attack="0.002" decay="0.35" sustain="0.8" release="0.6"/>\n'
            '</soundSource>\n') % (_attr(name), _attr(source_type), _attr(dispatch_name))


def dispatch_table_xml(sample_uuids, root_notes):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<dispatchTable version="2">', '  <profiles>',
             '    <profile name="default">', '      <samples>']
    for uuid, note in zip(sample_uuids, root_notes):
        lines.append('        <sample uuid="%s" rootNote="%d" loKey="%d" hiKey="%d"/>' % (uuid, note, note - 2, note + 2))
    lines += ['      </samples>', '    </profile>', '  </profiles>', '</dispatchTable>']
    return "\n".join(lines) + "\n"


def preset_xml(name, slots):
    """`slots`: (source relative path, release source relative path or None) pairs."""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<instrumentPreset version="5">',
             '  <fileHeader PresetName="%s" author="Velkora"/>' % _attr(name), '  <oscSlots>']
    for source, release in slots:
        if release:
            lines += ['    <oscSlot soundSource="%s" type="sample" level="0.8">' % _attr(source),
                      '      <releasePreset soundSource="%s"/>' % _attr(release), '    </oscSlot>']
        else:
            lines.append('    <oscSlot soundSource="%s" type="sample" level="0.8"/>' % _attr(source))
    lines += ['  </oscSlots>', '  <macros cutoff="0.6" resonance="0.2"/>', '</instrumentPreset>']
    return "\n".join(lines) + "\n"
