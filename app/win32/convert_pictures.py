#!/usr/bin/env python3
"""Turns the window's PNG pictures into the forms a Windows resource file takes.

  convert_pictures.py bmp IN.png OUT.bmp          a 32-bit bitmap (alpha kept in the 4th byte)
  convert_pictures.py ico OUT.ico IN.png...       an icon with one 32-bit image per PNG

Only the standard library: 8-bit RGB and RGBA PNGs without interlacing, which is what
app/resources holds.
"""
import struct
import sys
import zlib


def read_png(path):
    """Returns (width, height, rows), rows top-down as lists of (r, g, b, a)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f"{path}: only 8-bit RGB or RGBA without interlacing")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        unfilter(kind, line, previous, channels)
        rows.append([tuple(line[x * channels:(x + 1) * channels]) + ((255,) if channels == 3 else ())
                     for x in range(width)])
        previous = line
    return width, height, rows


def unfilter(kind, line, previous, bpp):
    for i in range(len(line)):
        left = line[i - bpp] if i >= bpp else 0
        up = previous[i]
        upper_left = previous[i - bpp] if i >= bpp else 0
        if kind == 1:
            line[i] = (line[i] + left) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + up) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (left + up) // 2) & 0xFF
        elif kind == 4:
            p = left + up - upper_left
            pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
            predictor = left if pa <= pb and pa <= pc else up if pb <= pc else upper_left
            line[i] = (line[i] + predictor) & 0xFF


def dib_pixels(rows):
    """Bottom-up BGRA rows."""
    return b"".join(bytes(v for r, g, b, a in row for v in (b, g, r, a)) for row in reversed(rows))


def info_header(width, height):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, 0, 2835, 2835, 0, 0)


def write_bmp(source, target):
    width, height, rows = read_png(source)
    body = info_header(width, height) + dib_pixels(rows)
    with open(target, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, 54) + body)


def icon_image(width, height, rows):
    # The AND mask is all zero: the alpha bytes of the 32-bit image say what is transparent.
    mask_stride = ((width + 31) // 32) * 4
    return info_header(width, height * 2) + dib_pixels(rows) + bytes(mask_stride * height)


def write_ico(target, sources):
    images = [read_png(source) for source in sources]
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for width, height, rows in images:
        blob = icon_image(width, height, rows)
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(blob),
                               offset)
        blobs += blob
        offset += len(blob)
    with open(target, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + entries + blobs)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "bmp":
        write_bmp(sys.argv[2], sys.argv[3])
    elif len(sys.argv) >= 4 and sys.argv[1] == "ico":
        write_ico(sys.argv[2], sys.argv[3:])
    else:
        sys.exit(__doc__)
