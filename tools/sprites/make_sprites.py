#!/usr/bin/env python3
"""Draws the demo's sprite sheets into content/sprites/ as PNG files with their SpriteSheet
assets: here Vevazu, the notes, the side-view ground, the UI plates and the top-down meadow,
pond and props of the first scenes; characters.py the other speakers; interface.py the
bubbles, the diary, the settings controls, the menu buttons, the end card and the level
previews; world.py the puzzle cursor, the particles and the old mill of level 2.

Pure Python (zlib only), so it runs anywhere: `python3 tools/sprites/make_sprites.py`.
The drawings are deterministic; re-running gives the same bytes.
"""
import math
import os

from characters import characters_sheets
from interface import interface_sheets
from world import world_sheets
from draw import blend, canvas, ellipse, noise, rect, rounded_inside, write_png

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "content", "sprites")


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


def meadow_sheet():
    """Meadow: one seamless 256x256 tile of grass seen from above (4x4 units)."""
    size = 256
    img = canvas(size, size)
    for y in range(size):
        for x in range(size):
            # soft 16-pixel patches (wrapping), so neighbouring tiles join without a seam
            px, py = x // 16, y // 16
            n = (noise(px % 16, py % 16, 1) + noise((px + 1) % 16, py % 16, 1) * 0.5) / 1.5
            v = noise(x, y, 2) * 0.35 + n * 0.65
            img[y][x] = (int(78 + 26 * v), int(146 + 30 * v), int(62 + 18 * v), 255)
    for k in range(900):  # grass blades: short strokes, lighter or darker
        x, y = int(noise(k, 0, 3) * size), int(noise(k, 1, 3) * size)
        light = noise(k, 2, 3) > 0.5
        colour = (130, 196, 92, 255) if light else (58, 118, 50, 255)
        for d in range(3 + int(noise(k, 3, 3) * 3)):
            img[(y - d) % size][(x + (d if noise(k, 4, 3) > 0.7 else 0) // 2) % size] = colour
    for k in range(14):  # tiny flowers
        x, y = int(noise(k, 0, 4) * size), int(noise(k, 1, 4) * size)
        petal = (250, 246, 232, 255) if k % 3 else (250, 214, 90, 255)
        for dx, dy in ((0, -1), (-1, 0), (1, 0), (0, 1)):
            img[(y + dy) % size][(x + dx) % size] = petal
        img[y][x] = (240, 180, 60, 255)
    write_png(os.path.join(OUT, "meadow.png"), size, size, img)


def pond_sheet():
    """Pond: 192x256 water (3x4 units) with a muddy bank, seen from above."""
    w, h = 192, 256
    img = canvas(w, h)
    for y in range(h):
        for x in range(w):
            if not rounded_inside(x, y, w, h, 22):
                continue
            if not rounded_inside(x - 7, y - 7, w - 14, h - 14, 16):
                v = noise(x, y, 5)
                img[y][x] = (int(120 + 20 * v), int(100 + 16 * v), int(66 + 10 * v), 255)  # bank
                continue
            # deeper towards the middle
            d = min(x - 7, y - 7, w - 8 - x, h - 8 - y) / 40.0
            d = min(1.0, d)
            img[y][x] = (int(70 - 30 * d), int(150 - 40 * d), int(190 - 20 * d), 255)
    for k in range(9):  # ripples: short light arcs
        cx, cy = 30 + noise(k, 0, 6) * (w - 60), 30 + noise(k, 1, 6) * (h - 60)
        r = 6 + noise(k, 2, 6) * 8
        for a in range(0, 60):
            t = math.pi * (0.15 + 0.7 * a / 60.0)
            x, y = int(cx + math.cos(t) * r), int(cy - math.sin(t) * r * 0.6)
            if 0 <= x < w and 0 <= y < h and img[y][x][3]:
                img[y][x] = blend(img[y][x], (200, 235, 250, 150))
    write_png(os.path.join(OUT, "pond.png"), w, h, img)


def props_sheet():
    """Props: 64x64 cells in a row: lily pad, stepping stone, rock, reeds, flowers."""
    cell = 64
    img = canvas(cell * 5, cell)
    # lily pad with its notch and a small blossom
    ellipse(img, 0, 0, 32, 34, 26, 23, (52, 128, 58, 255))
    ellipse(img, 0, 0, 32, 34, 22, 19, (72, 156, 70, 255))
    for y in range(8, 36):  # the notch: a wedge towards the centre
        for x in range(28, 37):
            if abs(x + 0.5 - 32) < (36 - y) * 0.28:
                img[y][x] = (0, 0, 0, 0)
    ellipse(img, 0, 0, 44, 44, 6, 5, (240, 170, 200, 255))
    ellipse(img, 0, 0, 44, 44, 2.5, 2.5, (250, 220, 110, 255))
    # stepping stone: flat and grey
    ellipse(img, cell, 0, 32, 36, 22, 16, (110, 110, 104, 255))
    ellipse(img, cell, 0, 30, 33, 19, 12, (150, 150, 142, 255))
    ellipse(img, cell, 0, 25, 29, 7, 4, (178, 178, 170, 255))
    # rock: a boulder with a shadow
    ellipse(img, cell * 2, 0, 34, 46, 27, 12, (40, 70, 40, 110))
    ellipse(img, cell * 2, 0, 32, 34, 26, 22, (98, 96, 92, 255))
    ellipse(img, cell * 2, 0, 29, 30, 21, 17, (132, 130, 124, 255))
    ellipse(img, cell * 2, 0, 23, 23, 8, 6, (168, 166, 160, 255))
    # reeds: a clump of blades with cattail heads
    ox = cell * 3
    for i, (bx, top) in enumerate(((18, 10), (26, 4), (34, 8), (42, 14), (30, 16), (22, 20))):
        for y in range(top, 58):
            sway = int(round(math.sin((y + i * 7) * 0.08) * 1.5))
            rect(img, ox + bx + sway, y, ox + bx + sway + 2, y + 1, (64, 120, 50, 255) if i % 2 else (84, 146, 60, 255))
        if i < 4:
            ellipse(img, ox, 0, bx + 1, top + 6, 2.6, 6, (120, 78, 44, 255))
    # flowers: a small cluster of yellow and white blossoms
    ox = cell * 4
    for i, (fx, fy, petal) in enumerate(((20, 24, (250, 214, 90, 255)), (40, 20, (250, 246, 232, 255)),
                                          (30, 40, (250, 246, 232, 255)), (46, 42, (250, 214, 90, 255)))):
        ellipse(img, ox, 0, fx + 2, fy + 4, 5, 3, (60, 120, 50, 200))
        for a in range(5):
            t = a * 2 * math.pi / 5
            ellipse(img, ox, 0, fx + math.cos(t) * 4, fy + math.sin(t) * 4, 3, 3, petal)
        ellipse(img, ox, 0, fx, fy, 2.2, 2.2, (230, 150, 50, 255))
    write_png(os.path.join(OUT, "props.png"), cell * 5, cell, img)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    frog_sheet()
    note_sheet()
    ground_sheet()
    ui_sheet()
    meadow_sheet()
    pond_sheet()
    props_sheet()
    characters_sheets(OUT)
    interface_sheets(OUT)
    world_sheets(OUT)
    print("sprites written to", OUT)
