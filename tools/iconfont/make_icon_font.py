#!/usr/bin/python3
"""Builds the application's icon font from glyphs.tsv.

Every glyph sits in a 1024-unit em with ascent 960 and descent 64. Glyphs taken from Fork Awesome are
scaled from its 1792-unit em (whose glyphs span -256 to 1536) onto that box; the popularity meter is drawn
here, ten bars sharing one origin and one advance so that the levels can be drawn over each other.

Usage: make_icon_font.py OUTPUT.ttf [--source FORK_AWESOME.ttf]
Runs with Debian's python3-fonttools (the build calls /usr/bin/python3).
"""
import argparse
import filecmp
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont

UNITS_PER_EM = 1024
ASCENT = 960
DESCENT = 64
FAMILY = "Harbex Icons"
DEFAULT_SOURCE = "/usr/share/fonts/truetype/fork-awesome/forkawesome-webfont.ttf"
# A fixed time stamp (2026-01-01) keeps the file the same from one build to the next.
FIXED_TIMESTAMP = 3850070400

METER_BARS = 10
METER_BAR_WIDTH = 64
METER_GAP = 28
METER_ADVANCE = METER_BARS * METER_BAR_WIDTH + (METER_BARS - 1) * METER_GAP + 2 * METER_GAP


def read_table(path):
    entries = []
    with open(path, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            fields = line.split("\t")
            if len(fields) != 3:
                sys.exit(f"{path}:{number}: expected three tab-separated fields")
            code_point = int(fields[0], 16)
            if not 0xE900 <= code_point <= 0xEA80:
                sys.exit(f"{path}:{number}: {fields[0]} lies outside U+E900..U+EA80")
            entries.append((code_point, fields[1]))
    code_points = [c for c, _ in entries]
    if len(set(code_points)) != len(code_points):
        sys.exit(f"{path}: a code point is listed twice")
    return entries


def source_glyph(source, name):
    """The outline of a source glyph, scaled onto our em box, and its advance."""
    glyph_set = source.getGlyphSet()
    if name not in glyph_set:
        sys.exit(f"the source font has no glyph '{name}'")
    source_em = source["head"].unitsPerEm
    scale = UNITS_PER_EM / source_em
    # The source draws between -256/1792 and 1536/1792 of its em: map that span onto -64..960.
    shift = -DESCENT + 256 * scale * source_em / 1792
    pen = TTGlyphPen(None)
    recording = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(recording)
    recording.replay(TransformPen(pen, (scale, 0, 0, scale, 0, shift)))
    advance = round(glyph_set[name].width * scale)
    return pen.glyph(), advance


def meter_glyph(level):
    """Bars of rising height from left to right; the first `level` bars are drawn."""
    pen = TTGlyphPen(None)
    floor = 0
    for bar in range(level):
        left = METER_GAP + bar * (METER_BAR_WIDTH + METER_GAP)
        top = 240 + (ASCENT - 120 - 240) * bar // (METER_BARS - 1)
        pen.moveTo((left, floor))
        pen.lineTo((left, top))
        pen.lineTo((left + METER_BAR_WIDTH, top))
        pen.lineTo((left + METER_BAR_WIDTH, floor))
        pen.closePath()
    return pen.glyph(), METER_ADVANCE


def notdef_glyph():
    pen = TTGlyphPen(None)
    pen.moveTo((64, 0))
    pen.lineTo((64, 768))
    pen.lineTo((576, 768))
    pen.lineTo((576, 0))
    pen.closePath()
    pen.moveTo((128, 64))
    pen.lineTo((512, 64))
    pen.lineTo((512, 704))
    pen.lineTo((128, 704))
    pen.closePath()
    return pen.glyph(), 640


def build(table_path, source_path, output_path):
    entries = read_table(table_path)
    source = TTFont(source_path)

    glyphs = {".notdef": notdef_glyph(), "space": (TTGlyphPen(None).glyph(), UNITS_PER_EM // 4)}
    cmap = {0x20: "space"}
    for code_point, origin in entries:
        kind, _, argument = origin.partition(":")
        name = f"uni{code_point:04X}"
        if kind == "fa":
            glyphs[name] = source_glyph(source, argument)
        elif kind == "meter" and argument.isdigit() and 1 <= int(argument) <= METER_BARS:
            glyphs[name] = meter_glyph(int(argument))
        else:
            sys.exit(f"unknown glyph source '{origin}' for U+{code_point:04X}")
        cmap[code_point] = name

    order = list(glyphs)
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf({name: glyph for name, (glyph, _) in glyphs.items()})
    glyf = builder.font["glyf"]
    metrics = {}
    for name, (_, advance) in glyphs.items():
        glyph = glyf[name]
        glyph.recalcBounds(glyf)
        metrics[name] = (advance, getattr(glyph, "xMin", 0))
    builder.setupHorizontalMetrics(metrics)
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                            "uniqueFontIdentifier": f"{FAMILY} Regular", "fullName": f"{FAMILY} Regular",
                            "psName": FAMILY.replace(" ", "") + "-Regular", "version": "Version 1.000",
                            "copyright": "Glyphs from Fork Awesome (SIL Open Font License 1.1) and our own"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                     usWinAscent=ASCENT, usWinDescent=DESCENT, achVendID="VLKR")
    builder.setupPost()
    head = builder.font["head"]
    head.created = head.modified = FIXED_TIMESTAMP
    os.makedirs(os.path.dirname(os.path.abspath(output_path)), exist_ok=True)
    temporary = output_path + ".tmp"
    builder.save(temporary)
    # An unchanged font keeps its file and its time, so that the resources built from it are not made again.
    if os.path.exists(output_path) and filecmp.cmp(temporary, output_path, shallow=False):
        os.remove(temporary)
    else:
        os.replace(temporary, output_path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--source", default=DEFAULT_SOURCE)
    parser.add_argument("--table", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "glyphs.tsv"))
    arguments = parser.parse_args()
    build(arguments.table, arguments.source, arguments.output)


if __name__ == "__main__":
    main()
