"""Checks that a PDF's embedded fonts draw every character its pages use whole.

    pdf_glyphs.py FILE.pdf...

For every character on every page (read by MuPDF, with the face it is set
in), the glyph the embedded font program holds is drawn, components and their
components included, and compared point for point with the same glyph of the
font file it came from (found through fontconfig by its family). A subset that
kept a composite glyph but emptied its parts fails here, though its text still
copies right. qpdf checks the file's structure too. Prints one line per
fault and exits 1 if there is any.
"""

import logging
import pathlib
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.ttLib import TTFont

# A subset's 'head' keeps the font file's dates, which fontTools remarks on.
logging.getLogger("fontTools").setLevel(logging.ERROR)


def plain_name(name):
    """A font's name without the subset tag ("HPDFAA+Carlito" -> "Carlito")."""
    return re.sub(r"^[A-Z]{6}\+", "", name)


def postscript_name(font):
    for record in font["name"].names:
        if record.nameID == 6:
            return plain_name(record.toUnicode())
    return ""


def family_name(font):
    return plain_name(font["name"].getDebugName(1))


def source_font(family, cache={}):
    """The font file fontconfig gives for `family`, opened once."""
    if family not in cache:
        found = subprocess.run(
            ["fc-match", "-f", "%{file}\n%{index}", family + ":style=Regular"],
            capture_output=True, text=True, check=True).stdout.split("\n")
        cache[family] = TTFont(found[0], fontNumber=int(found[1] or 0), lazy=True)
    return cache[family]


def outline(font, gid):
    glyph_set = font.getGlyphSet()
    pen = DecomposingRecordingPen(glyph_set)
    glyph_set[font.getGlyphOrder()[gid]].draw(pen)
    return pen.value


def embedded_fonts(pdf, folder):
    """The embedded font programs, by their PostScript name."""
    subprocess.run(["mutool", "extract", str(pdf.resolve())], cwd=folder,
                   capture_output=True, check=True)
    fonts = {}
    for file in sorted(pathlib.Path(folder).glob("font-*")):
        font = TTFont(str(file))
        fonts[postscript_name(font)] = font
    return fonts


def used_characters(pdf):
    """(page, font name, character) for every character MuPDF reads."""
    text = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", str(pdf)],
                          capture_output=True, check=True).stdout
    used = set()
    for number, page in enumerate(ET.fromstring(text).iter("page"), start=1):
        for font in page.iter("font"):
            for char in font.iter("char"):
                if not char.get("c", "").isspace():
                    used.add((number, plain_name(font.get("name")), char.get("c")))
    return used


def faults(pdf):
    """Each fault once, with the pages it is on."""
    pages = {}
    with tempfile.TemporaryDirectory() as folder:
        fonts = embedded_fonts(pdf, folder)
        checked = {}
        for page, name, char in sorted(used_characters(pdf)):
            key = (name, char)
            if name not in fonts:
                checked[key] = f"{char!r} is set in {name}, which is not embedded"
            if key not in checked:
                embedded = fonts[name]
                source = source_font(family_name(embedded))
                gid = source.getGlyphID(source.getBestCmap().get(ord(char), ".notdef"))
                if gid == 0:
                    checked[key] = f"{char!r} is not in the font {name} at all"
                elif gid >= embedded["maxp"].numGlyphs:
                    checked[key] = f"{char!r}'s glyph {gid} is not in the embedded {name}"
                elif outline(embedded, gid) != outline(source, gid):
                    checked[key] = f"{char!r} (glyph {gid}) is not drawn whole by the embedded {name}"
                else:
                    checked[key] = None
            if checked[key]:
                pages.setdefault(checked[key], []).append(page)
    return [f"{pdf.name}: {fault} (page {', '.join(map(str, on[:5]))}"
            f"{', …' if len(on) > 5 else ''})" for fault, on in pages.items()]


def structure_faults(pdf):
    """What qpdf finds wrong with the file's objects and streams."""
    run = subprocess.run(["qpdf", "--check", str(pdf)], capture_output=True, text=True)
    if run.returncode == 0 and "WARNING" not in run.stdout + run.stderr:
        return []
    return [f"{pdf.name}: qpdf --check: {line}"
            for line in (run.stdout + run.stderr).splitlines() if line.strip()]


def main():
    all_faults = []
    for argument in sys.argv[1:]:
        all_faults += structure_faults(pathlib.Path(argument))
        all_faults += faults(pathlib.Path(argument))
    for fault in all_faults:
        print(fault)
    return 1 if all_faults else 0


if __name__ == "__main__":
    sys.exit(main())
