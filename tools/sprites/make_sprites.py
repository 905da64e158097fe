#!/usr/bin/env python3
"""Draws the demo's small sprite sheets into content/sprites/ as PNG files.

Pure Python (zlib only), so it runs anywhere: `python3 tools/sprites/make_sprites.py`.
The drawings are deterministic; re-running gives the same bytes.
"""
import math
import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "sprites")


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a) tuples."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def canvas(w, h, colour=(0, 0, 0, 0)):
    return [[colour for _ in range(w)] for _ in range(h)]


def blend(dst, src):
    sr, sg, sb, sa = src
    dr, dg, db, da = dst
    a = sa / 255.0
    out_a = a + da / 255.0 * (1 - a)
    if out_a <= 0:
        return (0, 0, 0, 0)
    mix = lambda s, d: int(round((s * a + d * (da / 255.0) * (1 - a)) / out_a))
    return (mix(sr, dr), mix(sg, dg), mix(sb, db), int(round(out_a * 255)))


def ellipse(img, ox, oy, cx, cy, rx, ry, colour):
    """Anti-aliased filled ellipse (4x4 supersampling) in the cell at (ox, oy)."""
    for y in range(int(cy - ry) - 1, int(cy + ry) + 2):
        for x in range(int(cx - rx) - 1, int(cx + rx) + 2):
            inside = 0
            for sy in range(4):
                for sx in range(4):
                    px = x + (sx + 0.5) / 4 - cx
                    py = y + (sy + 0.5) / 4 - cy
                    if (px / rx) ** 2 + (py / ry) ** 2 <= 1:
                        inside += 1
            if inside:
                gx, gy = ox + x, oy + y
                if 0 <= gy < len(img) and 0 <= gx < len(img[0]):
                    r, g, b, a = colour
                    img[gy][gx] = blend(img[gy][gx], (r, g, b, int(a * inside / 16)))


def rect(img, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            img[y][x] = blend(img[y][x], colour)


def frog_sheet():
    """Vevazu: 4 frames of 64x64 in a row: two idle breaths, two hops."""
    cell = 64
    img = canvas(cell * 4, cell)
    poses = [(0, 0.0), (1, 1.5), (2, -4.0), (3, -8.0)]
    for i, lift in poses:
        ox = i * cell
        squash = 1.0 + (0.06 if i == 1 else 0.0)
        body_y = 40 + lift
        ellipse(img, ox, 0, 32, body_y, 22 * squash, 17 / squash, (70, 160, 60, 255))
        ellipse(img, ox, 0, 32, body_y + 5, 14, 9, (170, 215, 120, 255))  # belly
        for ex in (21, 43):
            ellipse(img, ox, 0, ex, body_y - 15, 7, 7, (70, 160, 60, 255))
            ellipse(img, ox, 0, ex, body_y - 16, 4.5, 4.5, (250, 250, 240, 255))
            ellipse(img, ox, 0, ex + 0.5, body_y - 15.5, 2, 2.4, (20, 20, 30, 255))
        # feet
        spread = 4 if i >= 2 else 0
        ellipse(img, ox, 0, 16 - spread, min(58, body_y + 16), 7, 3.5, (55, 135, 50, 255))
        ellipse(img, ox, 0, 48 + spread, min(58, body_y + 16), 7, 3.5, (55, 135, 50, 255))
    write_png(os.path.join(OUT, "frog.png"), cell * 4, cell, img)


def note_sheet():
    """Notes: a 4x4 sheet of 64x64 paper tiles, each with a coloured note head."""
    cell = 64
    img = canvas(cell * 4, cell * 4)
    hues = [(200, 60, 60), (60, 120, 200), (60, 160, 90), (200, 150, 40)]
    for t in range(16):
        ox, oy = (t % 4) * cell, (t // 4) * cell
        rect(img, ox + 3, oy + 3, ox + cell - 3, oy + cell - 3, (240, 232, 205, 255))
        rect(img, ox + 3, oy + cell - 6, ox + cell - 3, oy + cell - 3, (210, 198, 165, 255))
        r, g, b = hues[t % 4]
        for ly in range(16, 50, 8):  # staff lines
            rect(img, ox + 8, oy + ly, ox + cell - 8, oy + ly + 1, (150, 140, 120, 255))
        head_y = 44 - (t // 4) * 6
        ellipse(img, ox, oy, 28, head_y, 7, 5, (r, g, b, 255))
        rect(img, ox + 34, oy + head_y - 22, ox + 36, oy + head_y, (r, g, b, 255))
    write_png(os.path.join(OUT, "notes.png"), cell * 4, cell * 4, img)


def ground_sheet():
    """Ground: two 64x64 tiles (grass over earth, plain earth)."""
    cell = 64
    img = canvas(cell * 2, cell)
    for i in range(2):
        ox = i * cell
        rect(img, ox, 0, ox + cell, cell, (120, 85, 55, 255))
        for k in range(40):  # speckles, deterministic
            x = (k * 37 + i * 11) % cell
            y = (k * 53 + 7) % cell
            rect(img, ox + x, y, ox + min(cell, x + 2), min(cell, y + 2), (95, 66, 42, 255))
        if i == 0:
            rect(img, ox, 0, ox + cell, 14, (90, 170, 70, 255))
            for x in range(0, cell, 4):
                h = 14 + int(3 + 3 * math.sin(x * 0.9))
                rect(img, ox + x, 14, ox + x + 2, h, (90, 170, 70, 255))
    write_png(os.path.join(OUT, "ground.png"), cell * 2, cell, img)


def ui_sheet():
    """UI: a 64x32 rounded button plate and a 32x32 round badge."""
    img = canvas(96, 32)
    ellipse(img, 0, 0, 12, 16, 12, 14, (245, 240, 225, 255))
    ellipse(img, 0, 0, 52, 16, 12, 14, (245, 240, 225, 255))
    rect(img, 12, 2, 52, 30, (245, 240, 225, 255))
    ellipse(img, 0, 0, 80, 16, 14, 14, (250, 210, 90, 255))
    write_png(os.path.join(OUT, "ui.png"), 96, 32, img)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    frog_sheet()
    note_sheet()
    ground_sheet()
    ui_sheet()
    print("sprites written to", OUT)
