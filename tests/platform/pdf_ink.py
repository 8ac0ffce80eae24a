"""Checks that every word of a PDF's pages is drawn with all of its ink.

    pdf_ink.py FILE.pdf[:PAGE,PAGE...]...

Each page (all, or the pages named) is drawn at 150 dpi by poppler
(pdftoppm), MuPDF (mutool draw) and Ghostscript; none may warn. MuPDF reads where every character
stands, its face and its size; the ink within each word's box on each drawing
is compared with the ink of the same characters drawn alone, by FreeType
through Pillow, from the full font files fontconfig gives for the faces. A
word that lost strokes (a component left out of a subset, a glyph drawn
empty) has too little ink and fails, named with its page and reader. Prints
one line per fault and exits 1 if there is any.
"""

import io
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

from PIL import Image, ImageDraw, ImageFont

DPI = 150
SCALE = DPI / 72.0
# Ink measured differs between rasterizers by a few per cent; a lost
# component takes a fifth or more of a character.
LOWEST, HIGHEST = 0.88, 1.12


def plain_name(name):
    return re.sub(r"^[A-Z]{6}\+", "", name)


def font_file(family, cache={}):
    if family not in cache:
        found = subprocess.run(["fc-match", "-f", "%{file}\n%{index}", family + ":style=Regular"],
                               capture_output=True, text=True, check=True).stdout.split("\n")
        cache[family] = (found[0], int(found[1] or 0))
    return cache[family]


FAMILIES = {"Carlito": "Carlito", "WenQuanYiMicroHei": "WenQuanYi Micro Hei"}


def reference_ink(name, size, char, cache={}):
    """The ink of `char` drawn alone from the full font, at `size` points."""
    key = (name, size, char)
    if key not in cache:
        path, index = font_file(FAMILIES.get(name, name))
        # Drawn four times as large, in whole pixels; ink grows with the area.
        pixels = round(size * SCALE * 4)
        font = ImageFont.truetype(path, pixels, index=index)
        side = pixels * 3 + 8
        canvas = Image.new("L", (side, side), 255)
        ImageDraw.Draw(canvas).text((4, 4), char, font=font, fill=0)
        area = (size * SCALE / pixels) ** 2
        cache[key] = sum(255 - v for v in canvas.getdata()) * area
    return cache[key]


def words(page):
    """Each word of a page: its text, box in points, and reference ink."""
    found = []
    for line in page.iter("line"):
        word = None
        for font in line.iter("font"):
            name, size = plain_name(font.get("name")), float(font.get("size"))
            for char in font.iter("char"):
                c = char.get("c")
                if c.isspace():
                    word = None
                    continue
                quad = [float(v) for v in char.get("quad").split()]
                x0, x1, baseline = min(quad[0::2]), max(quad[0::2]), float(char.get("y"))
                box = [x0, baseline - 0.95 * size, x1, baseline + 0.28 * size]
                if word is None:
                    word = {"text": "", "box": box, "ink": 0}
                    found.append(word)
                word["text"] += c
                b = word["box"]
                word["box"] = [min(b[0], box[0]), min(b[1], box[1]),
                               max(b[2], box[2]), max(b[3], box[3])]
                word["ink"] += reference_ink(name, size, c)
    return found


READERS = {
    "poppler": lambda pdf, page: ["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page),
                                  "-l", str(page), str(pdf)],
    "mupdf": lambda pdf, page: ["mutool", "draw", "-r", str(DPI), "-c", "gray", "-F", "pgm",
                                "-o", "-", str(pdf), str(page)],
    "ghostscript": lambda pdf, page: ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                      "-sDEVICE=pgmraw", f"-r{DPI}", "-dTextAlphaBits=4",
                                      f"-dFirstPage={page}", f"-dLastPage={page}",
                                      "-sOutputFile=-", str(pdf)],
}
# What a reader says of itself, not of the file.
OWN_NOTES = re.compile(r"^(warning: ICC support is not available|page .*)$")


def drawn(reader, pdf, page):
    """The page as `reader` draws it, and what it warned of."""
    run = subprocess.run(READERS[reader](pdf, page), capture_output=True, check=True)
    notes = [line for line in run.stderr.decode(errors="replace").splitlines()
             if line.strip() and not OWN_NOTES.match(line)]
    return Image.open(io.BytesIO(run.stdout)).convert("L"), notes


def ink(image, box):
    x0, y0, x1, y1 = (int(round(v * SCALE)) for v in box)
    region = image.crop((x0 - 1, y0, x1 + 2, y1))
    return sum(255 - v for v in region.getdata())


def faults(argument):
    path, _, chosen = argument.partition(":")
    pdf = pathlib.Path(path)
    text = subprocess.run(["mutool", "draw", "-F", "stext", "-o", "-", str(pdf)],
                          capture_output=True, check=True).stdout
    found = []
    for number, page in enumerate(ET.fromstring(text).iter("page"), start=1):
        if chosen and str(number) not in chosen.split(","):
            continue
        page_words = words(page)
        if not page_words:
            found.append(f"{pdf.name} page {number}: no words")
        for reader in READERS:
            image, notes = drawn(reader, pdf, number)
            found += [f"{pdf.name} page {number} ({reader}) warns: {note}" for note in notes]
            for word in page_words:
                ratio = ink(image, word["box"]) / max(word["ink"], 1)
                if not LOWEST <= ratio <= HIGHEST:
                    found.append(f"{pdf.name} page {number} ({reader}): \"{word['text']}\" "
                                 f"has {ratio:.0%} of its ink")
    return found


def main():
    all_faults = []
    for argument in sys.argv[1:]:
        all_faults += faults(argument)
    for fault in all_faults:
        print(fault)
    return 1 if all_faults else 0


if __name__ == "__main__":
    sys.exit(main())
