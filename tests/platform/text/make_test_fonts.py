#!/usr/bin/env python3
"""Writes the tiny fonts of the text tests into a folder.

toriva-colr-test.ttf: a COLR v0 font.

'A' is a colour glyph of two layers from palette 0 (a red square with a blue
square inside it); palette 1 holds other colours that must not show. 'B' is
a plain outline square, 'C' a colour glyph whose single layer takes the text
colour.

toriva-weight-*.ttf: one typographic family "Toriva Weight Test" of a
regular face and a black face whose Win32 family is "Toriva Weight Test
Black"; toriva-sort-*.ttf: families "Toriva a2" and "Toriva A10";
toriva-sbix-test.ttf: 'A' as a 16 x 16 green PNG in a 20-pixel sbix strike.
"""
import struct
import sys
import zlib

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables import otTables
from fontTools.colorLib.builder import buildCOLR, buildCPAL
from fontTools.ttLib.tables._s_b_i_x import table__s_b_i_x
from fontTools.ttLib.tables.sbixGlyph import Glyph
from fontTools.ttLib.tables.sbixStrike import Strike


def square(x0, y0, x1, y1):
    pen = TTGlyphPen(None)
    pen.moveTo((x0, y0))
    pen.lineTo((x0, y1))
    pen.lineTo((x1, y1))
    pen.lineTo((x1, y0))
    pen.closePath()
    return pen.glyph()


def colr_font(path):
    names = [".notdef", "space", "A", "B", "C", "outer", "inner"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: "space", 0x41: "A", 0x42: "B", 0x43: "C"})
    empty = TTGlyphPen(None).glyph()
    glyphs = {
        ".notdef": square(100, 0, 500, 700),
        "space": empty,
        "A": square(100, 0, 900, 800),
        "B": square(100, 0, 900, 800),
        "C": square(100, 0, 900, 800),
        "outer": square(100, 0, 900, 800),
        "inner": square(300, 200, 700, 600),
    }
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (1000 if n != ".notdef" else 600, glyphs[n].xMin if hasattr(glyphs[n], "xMin") else 0)
                               for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, sTypoLineGap=0, usWinAscent=800, usWinDescent=200,
                yStrikeoutPosition=300, yStrikeoutSize=50, usWeightClass=400)
    fb.setupNameTable({"familyName": "Toriva Colr Test", "styleName": "Regular"})
    fb.setupPost()
    fb.font["COLR"] = buildCOLR({"A": [("outer", 0), ("inner", 1)], "C": [("outer", 0xFFFF)]}, version=0)
    fb.font["CPAL"] = buildCPAL([[(1.0, 0.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0)],
                                 [(0.0, 1.0, 0.0, 1.0), (1.0, 1.0, 0.0, 1.0)]])
    fb.save(path)


def plain_font(path, family, style, weight, typographic=None):
    names = [".notdef", "space", "A"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x20: "space", 0x41: "A"})
    fb.setupGlyf({".notdef": square(100, 0, 500, 700), "space": TTGlyphPen(None).glyph(),
                  "A": square(100, 0, 100 + weight, 700)})
    fb.setupHorizontalMetrics({".notdef": (600, 100), "space": (500, 0), "A": (1200, 100)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200, usWeightClass=weight)
    names = {"familyName": family, "styleName": style}
    if typographic:
        names["typographicFamily"] = typographic
        names["typographicSubfamily"] = "Black"
    fb.setupNameTable(names)
    fb.setupPost()
    fb.save(path)


def png(width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def sbix_font(path):
    names = [".notdef", "A"]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A"})
    fb.setupGlyf({".notdef": square(100, 0, 500, 700), "A": square(100, 0, 900, 800)})
    fb.setupHorizontalMetrics({".notdef": (600, 100), "A": (1000, 100)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
    fb.setupNameTable({"familyName": "Toriva Sbix Test", "styleName": "Regular"})
    fb.setupPost()
    sbix = table__s_b_i_x()
    strike = Strike(ppem=20, resolution=72)
    strike.glyphs["A"] = Glyph(glyphName="A", graphicType="png ", originOffsetX=2, originOffsetY=0,
                               imageData=png(16, 16, (0, 255, 0, 255)))
    strike.glyphs[".notdef"] = Glyph(glyphName=".notdef")
    sbix.strikes[20] = strike
    fb.font["sbix"] = sbix
    fb.save(path)


def main(folder):
    colr_font(f"{folder}/toriva-colr-test.ttf")
    plain_font(f"{folder}/toriva-weight-regular.ttf", "Toriva Weight Test", "Regular", 400)
    plain_font(f"{folder}/toriva-weight-black.ttf", "Toriva Weight Test Black", "Regular", 900,
               typographic="Toriva Weight Test")
    plain_font(f"{folder}/toriva-sort-a2.ttf", "Toriva a2", "Regular", 400)
    plain_font(f"{folder}/toriva-sort-a10.ttf", "Toriva A10", "Regular", 400)
    sbix_font(f"{folder}/toriva-sbix-test.ttf")


if __name__ == "__main__":
    main(sys.argv[1])
