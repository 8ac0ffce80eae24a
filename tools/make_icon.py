#!/usr/bin/env python3
"""Draws the program's icon ("1+1=2" in chalk on a green board in a wooden
frame) at any size that is a multiple of 16 pixels.

The design is geometry in units of the 32-pixel icon, scaled to the size asked
for: the board's rounded corners, the frame two units wide and the 3 x 5 chalk
glyphs (one glyph cell is 2 units, kept on whole pixels so the figures stay
sharp). Two renderings of it:

- hard-edged, one sample at each pixel's centre: the window icon, a 32 x 32
  .ico at 24 bits per pixel with a 1-bit mask (6-byte directory, one 16-byte
  entry, a 40-byte bitmap header with height 64, the bottom-up colour bitmap,
  the AND mask: 3,262 bytes, 4,352 characters of base64) in app/icon_data.cpp;
- anti-aliased, 4 x 4 samples a pixel, with alpha: PNG files (the desktop's
  icon theme) and a multi-size .ico (the Windows program and its installer).

Standard library only. Run from anywhere:

    python3 tools/make_icon.py                 rewrite app/icon_data.cpp
    python3 tools/make_icon.py --print         its base64 text to stdout
    python3 tools/make_icon.py --png 48 F.png  one PNG, 48 x 48
    python3 tools/make_icon.py --hicolor DIR --name ID
                                               DIR/NxN/apps/ID.png, N = 16 ... 256
    python3 tools/make_icon.py --ico F.ico     16, 32, 48 and 256 (PNG) in one .ico
"""

import argparse
import base64
import pathlib
import struct
import sys
import zlib

THEME_SIZES = (16, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 32, 48, 256)
SAMPLES = 4  # per pixel and axis, anti-aliased rendering

BOARD = (0x2E, 0x7D, 0x32)  # green board
FRAME = (0x8D, 0x5A, 0x2B)  # wooden frame
CHALK = (0xFF, 0xFF, 0xFF)

# 3 x 5 glyphs; one cell is 2 units of the 32-unit design.
GLYPHS = {
    "1": ["010", "110", "010", "010", "111"],
    "+": ["000", "010", "111", "010", "000"],
    "=": ["000", "111", "000", "111", "000"],
    "2": ["111", "001", "111", "100", "111"],
}
LINES = (("1+1", 4), ("=2", 18))  # text and top edge, in units

# The board is a rounded square filling the icon, its corners arcs of radius 6
# units; the frame is 2 units wide all round, so the board's own corners have
# radius 4. (Sampled at pixel centres at 32 pixels, this gives the hand-drawn
# window icon pixel for pixel.)
CORNER_RADIUS = 6
FRAME_WIDTH = 2


class Design:
    """The icon's geometry at one size, in that size's pixels."""

    def __init__(self, size):
        if size % 16:
            raise ValueError(f"icon size {size} is not a multiple of 16")
        self.size = size
        self.unit = size / 32
        self.cell = size // 16
        self.chalk = set()  # whole pixels covered by a glyph cell
        for text, top in LINES:
            width = (4 * len(text) - 1) * self.cell
            left = (size - width) // 2
            top_px = top * size // 32
            for i, ch in enumerate(text):
                for gy, row in enumerate(GLYPHS[ch]):
                    for gx, bit in enumerate(row):
                        if bit == "1":
                            x0 = left + (4 * i + gx) * self.cell
                            y0 = top_px + gy * self.cell
                            for y in range(y0, y0 + self.cell):
                                for x in range(x0, x0 + self.cell):
                                    self.chalk.add((x, y))

    def colour_at(self, x, y):
        """The colour at point (x, y), pixels from the top left; None outside."""
        u, size = self.unit, self.size
        radius = CORNER_RADIUS * u
        dx = x - min(max(x, radius), size - radius)
        dy = y - min(max(y, radius), size - radius)
        distance_sq = dx * dx + dy * dy
        if distance_sq > radius * radius:
            return None
        if (int(x), int(y)) in self.chalk:
            return CHALK
        board = radius - FRAME_WIDTH * u
        edge = min(x, y, size - x, size - y)
        if edge < FRAME_WIDTH * u or distance_sq > board * board:
            return FRAME
        return BOARD


def draw_hard(size):
    """Rows (top first) of (r, g, b) or None for transparent."""
    design = Design(size)
    return [[design.colour_at(x + 0.5, y + 0.5) for x in range(size)] for y in range(size)]


def draw_smooth(size):
    """Rows (top first) of (r, g, b, a), each pixel the mean of its samples."""
    design = Design(size)
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            # Away from the outline and the frame's inner edge one sample says it all.
            centre = design.colour_at(x + 0.5, y + 0.5)
            corners = {design.colour_at(x + ox, y + oy) for ox in (0.01, 0.99) for oy in (0.01, 0.99)}
            if corners == {centre}:
                samples = [centre]
            else:
                samples = [design.colour_at(x + ox, y + oy) for oy in offsets for ox in offsets]
            opaque = [s for s in samples if s is not None]
            if not opaque:
                row.append((0, 0, 0, 0))
                continue
            mean = [round(sum(s[c] for s in opaque) / len(opaque)) for c in range(3)]
            row.append((*mean, round(255 * len(opaque) / len(samples))))
        rows.append(row)
    return rows


def png_bytes(rows):
    """An 8-bit RGBA PNG of the rows."""

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def mask_bytes(rows, transparent):
    """The 1-bit AND mask, bottom-up, each row padded to 4 bytes."""
    mask = bytearray()
    stride = (len(rows[0]) + 31) // 32 * 4
    for row in reversed(rows):
        bits = 0
        for x, px in enumerate(row):
            if transparent(px):
                bits |= 1 << (stride * 8 - 1 - x)
        mask += bits.to_bytes(stride, "big")
    return bytes(mask)


def window_ico_bytes(pixels):
    """The window icon: one 32 x 32 image, 24 bits per pixel and a mask."""
    size = len(pixels)
    colour = bytearray()
    for row in reversed(pixels):  # bitmaps are stored bottom-up
        for px in row:
            r, g, b = px if px is not None else (0, 0, 0)
            colour += bytes((b, g, r))
    mask = mask_bytes(pixels, lambda px: px is None)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 24, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(image), 6 + 16)
    data = directory + entry + image
    assert len(image) == 3240 and len(data) == 3262, len(data)
    return data


def multi_ico_bytes(sizes):
    """One .ico of several sizes: 32-bit bitmaps with alpha, 256 as PNG."""
    images = []
    for size in sizes:
        rows = draw_smooth(size)
        if size >= 256:
            images.append(png_bytes(rows))
            continue
        colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for r, g, b, a in row)
        mask = mask_bytes(rows, lambda px: px[3] == 0)
        header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                             len(colour) + len(mask), 0, 0, 0, 0)
        images.append(header + colour + mask)
    data = bytearray(struct.pack("<HHH", 0, 1, len(sizes)))
    offset = 6 + 16 * len(sizes)
    for size, image in zip(sizes, images):
        side = size % 256  # 0 stands for 256
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        data += image
    return bytes(data)


def source_text(encoded):
    lines = [encoded[i:i + 76] for i in range(0, len(encoded), 76)]
    body = "\n".join(f'    "{line}"' for line in lines)
    return (
        "// Generated by tools/make_icon.py; run it again to change the icon.\n"
        "#include \"app/icon_data.hpp\"\n"
        "\n"
        "namespace tovimo {\n"
        "\n"
        "// clang-format off\n"
        "const std::string_view img1 =\n"
        f"{body};\n"
        "// clang-format on\n"
        "\n"
        "}  // namespace tovimo\n"
    )


def write(path, data):
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def size_argument(text):
    size = int(text)
    if size <= 0 or size % 16:
        raise argparse.ArgumentTypeError(f"{text} is not a positive multiple of 16")
    return size


def main():
    parser = argparse.ArgumentParser(
        description="Draw the icon. Without options: rewrite app/icon_data.cpp.")
    parser.add_argument("--print", action="store_true",
                        help="write the window icon's base64 text to stdout")
    parser.add_argument("--png", nargs=2, metavar=("SIZE", "PATH"), action="append", default=[],
                        help="write one PNG of SIZE x SIZE pixels (may be repeated)")
    parser.add_argument("--hicolor", metavar="DIR",
                        help="write DIR/NxN/apps/NAME.png for N in 16, 32, 48, 64, 128, 256")
    parser.add_argument("--name", default="tovimo", help="icon name for --hicolor")
    parser.add_argument("--ico", metavar="PATH",
                        help="write a .ico holding 16, 32, 48 and 256 pixel images")
    args = parser.parse_args()

    files = bool(args.png or args.hicolor or args.ico)
    for size_text, path in args.png:
        try:
            size = size_argument(size_text)
        except (ValueError, argparse.ArgumentTypeError) as error:
            parser.error(f"--png: {error}")
        write(path, png_bytes(draw_smooth(size)))
    if args.hicolor:
        for size in THEME_SIZES:
            path = pathlib.Path(args.hicolor) / f"{size}x{size}" / "apps" / f"{args.name}.png"
            write(path, png_bytes(draw_smooth(size)))
    if args.ico:
        write(args.ico, multi_ico_bytes(ICO_SIZES))
    if files and not args.print:
        return

    encoded = base64.b64encode(window_ico_bytes(draw_hard(32))).decode("ascii")
    assert len(encoded) == 4352, len(encoded)
    if args.print:
        print(encoded)
        return
    target = pathlib.Path(__file__).resolve().parent.parent / "app" / "icon_data.cpp"
    target.write_text(source_text(encoded), encoding="utf-8")
    print(f"wrote {target} ({len(encoded)} characters of base64)")


if __name__ == "__main__":
    sys.exit(main())
