#!/usr/bin/env python3
"""Writes a 32x32, 16-colour .ico from an icon's colour file and the picture
it names (see tray.txt).

    make_icon.py 143.txt out/143.ico [--png preview.png]
"""
import argparse
import pathlib
import struct
import sys
import zlib

SIZE = 32

# The 16 colours of the standard palette, in its order; the icon carries it whole.
PALETTE = [
    ("black", 0x000000), ("maroon", 0x800000), ("green", 0x008000), ("olive", 0x808000),
    ("navy", 0x000080), ("purple", 0x800080), ("teal", 0x008080), ("silver", 0xC0C0C0),
    ("gray", 0x808080), ("red", 0xFF0000), ("lime", 0x00FF00), ("yellow", 0xFFFF00),
    ("blue", 0x0000FF), ("fuchsia", 0xFF00FF), ("aqua", 0x00FFFF), ("white", 0xFFFFFF),
]
INDEX = {name: i for i, (name, _) in enumerate(PALETTE)}
TRANSPARENT = "."


class IconError(Exception):
    pass


def text_lines(path):
    """The lines of a source file without comments and blank lines, numbered."""
    out = []
    for number, line in enumerate(path.read_text(encoding="ascii").splitlines(), 1):
        if line.startswith("#") or not line.strip():
            continue
        out.append((number, line.rstrip()))
    return out


def read_colours(path):
    picture = None
    colours = {}
    for number, line in text_lines(path):
        words = line.split()
        if len(words) != 2:
            raise IconError(f"{path}:{number}: expected two words, got {line!r}")
        key, value = words
        if key == "picture":
            picture = path.parent / value
        elif len(key) != 1 or key == TRANSPARENT:
            raise IconError(f"{path}:{number}: {key!r} is not one picture character")
        elif value not in INDEX:
            raise IconError(f"{path}:{number}: {value!r} is not one of the 16 colours")
        else:
            colours[key] = INDEX[value]
    if picture is None:
        raise IconError(f"{path}: no 'picture' line")
    return picture, colours


def read_picture(path, colours):
    rows = text_lines(path)
    if len(rows) != SIZE:
        raise IconError(f"{path}: {len(rows)} rows, expected {SIZE}")
    pixels = []
    for number, row in rows:
        if len(row) != SIZE:
            raise IconError(f"{path}:{number}: {len(row)} pixels, expected {SIZE}")
        for ch in row:
            if ch != TRANSPARENT and ch not in colours:
                raise IconError(f"{path}:{number}: {ch!r} has no colour")
        pixels.append([None if ch == TRANSPARENT else colours[ch] for ch in row])
    return pixels


def ico_bytes(pixels):
    # The image is stored bottom-up: the colour rows (4 bits a pixel, the
    # left pixel in the high half), then the mask rows (1 bit a pixel,
    # 1 = transparent). Both row lengths are already multiples of 4 bytes.
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        for x in range(0, SIZE, 2):
            left, right = (row[x] or 0), (row[x + 1] or 0)
            xor.append(left << 4 | right)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (1 if row[x] is None else 0)
        mask += bits.to_bytes(SIZE // 8, "big")
    palette = b"".join(struct.pack("<BBBB", rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16, 0) for _, rgb in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + image


def png_bytes(pixels, scale=8):
    # A preview for people, not used by the build: white where transparent.
    raw = bytearray()
    for row in pixels:
        line = bytearray([0])
        for index in row:
            rgb = 0xFFFFFF if index is None else PALETTE[index][1]
            line += bytes([rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF]) * scale
        raw += bytes(line) * scale

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    side = SIZE * scale
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("colours", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    parser.add_argument("--png", type=pathlib.Path)
    args = parser.parse_args()
    try:
        picture, colours = read_colours(args.colours)
        pixels = read_picture(picture, colours)
    except (IconError, OSError, UnicodeDecodeError) as error:
        print(f"make_icon: {error}", file=sys.stderr)
        return 1
    args.output.parent.mkdir(parents=True, exist_ok=True)
    args.output.write_bytes(ico_bytes(pixels))
    if args.png:
        args.png.write_bytes(png_bytes(pixels))
    return 0


if __name__ == "__main__":
    sys.exit(main())
