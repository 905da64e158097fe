"""World sprites at 64 pixels per unit: the puzzle-mode cursor, particle dots, and the old
mill of level 2 (the house, its wheel, the beetle lord's gate, the sluice lever, the flower to
collect, the stream and a plank bridge)."""
import math

from draw import Sheet, box, canvas, disc, fill, noise, oval, polygon, ring, shade, star, stroke, with_alpha

WOOD = (150, 104, 66, 255)
WOOD_DARK = (104, 70, 44, 255)
STONE = (170, 164, 150, 255)
WHITE = (255, 255, 255, 255)


def cursor():
    """The puzzle-mode cursor around one note cell (72 x 72: a cell plus a margin): four
    white corner brackets over a faint fill; the selection material tints and fades it."""
    img = canvas(72, 72)
    box(img, 36, 36, 31, 31, 7, (255, 255, 255, 46))
    for sx in (-1, 1):
        for sy in (-1, 1):
            cx, cy = 36 + sx * 30, 36 + sy * 30
            stroke(img, cx, cy, cx - sx * 14, cy, 3.2, (40, 40, 40, 120))
            stroke(img, cx, cy, cx, cy - sy * 14, 3.2, (40, 40, 40, 120))
            stroke(img, cx, cy, cx - sx * 14, cy, 2.2, WHITE)
            stroke(img, cx, cy, cx, cy - sy * 14, 2.2, WHITE)
    return img


def particle(kind):
    """White particles (the emitter's colours tint them): a soft dust puff, a round dot, a
    four-pointed sparkle, a star and a music note."""
    size = 32
    img = canvas(size, size)
    c = size / 2
    if kind == "dust":
        def soft(x, y):
            d = math.hypot(x + 0.5 - c, y + 0.5 - c) / (c - 1)
            return (255, 255, 255, int(255 * max(0.0, 1 - d) ** 1.6))
        fill(img, (0, 0, size, size), lambda px, py: -1, soft)
    elif kind == "dot":
        disc(img, c, c, 6, WHITE)
    elif kind == "sparkle":
        pts = []
        for i in range(8):
            rad = 14 if i % 2 == 0 else 3.2
            a = -math.pi / 2 + i * math.pi / 4
            pts.append((c + math.cos(a) * rad, c + math.sin(a) * rad))
        polygon(img, pts, WHITE)
    elif kind == "star":
        polygon(img, star(c, c + 1, 14, 6), WHITE)
    elif kind == "note":
        oval(img, 12, 23, 6, 4.5, WHITE)
        stroke(img, 17, 22, 17, 5, 1.6, WHITE)
        stroke(img, 17, 5, 25, 10, 1.8, WHITE)
    return img


def mill_house():
    """The old mill in three-quarter view (192 x 192): stone walls, a red roof, a door."""
    img = canvas(192, 192)
    oval(img, 96, 178, 86, 12, (30, 60, 30, 90))  # shadow on the grass
    def wall(x, y):
        v = noise(x // 6, y // 6, 31) * 0.12 - 0.06
        return shade(STONE, v)
    box(img, 96, 128, 74, 52, 4, shade(STONE, -0.35))
    box(img, 96, 128, 71, 49, 3, wall)
    for y in range(92, 176, 14):  # mortar lines
        stroke(img, 26, y, 166, y, 0.6, with_alpha(shade(STONE, -0.4), 120))
    polygon(img, [(8, 90), (96, 14), (184, 90)], shade((170, 72, 60, 255), -0.35))
    polygon(img, [(16, 86), (96, 22), (176, 86)], (170, 72, 60, 255))
    for i in range(1, 6):  # roof shingle rows
        y = 22 + i * 12
        half = (y - 22) * 80 / 64
        stroke(img, 96 - half, y, 96 + half, y, 0.8, with_alpha((120, 46, 40, 255), 150))
    box(img, 96, 156, 15, 24, 6, WOOD_DARK)  # door
    box(img, 96, 157, 12, 21, 5, WOOD)
    disc(img, 104, 160, 1.8, (230, 190, 80, 255))
    for wx in (52, 140):  # windows
        box(img, wx, 124, 13, 13, 2, WOOD_DARK)
        box(img, wx, 124, 10, 10, 1, (250, 220, 140, 255))
        stroke(img, wx, 114, wx, 134, 1, WOOD_DARK)
        stroke(img, wx - 10, 124, wx + 10, 124, 1, WOOD_DARK)
    return img


def mill_wheel():
    """The water wheel (160 x 160), drawn flat so a rotation turns it."""
    img = canvas(160, 160)
    c = 80
    ring(img, c, c, 66, 9, WOOD_DARK)
    ring(img, c, c, 66, 6, WOOD)
    ring(img, c, c, 34, 5, WOOD)
    for i in range(12):  # paddles on the rim
        a = i * math.pi / 6
        px, py = c + 70 * math.cos(a), c + 70 * math.sin(a)
        box_pts = []
        for dx, dy in ((-9, -4), (9, -4), (9, 4), (-9, 4)):
            box_pts.append((px + dx * math.cos(a) - dy * math.sin(a), py + dx * math.sin(a) + dy * math.cos(a)))
        polygon(img, box_pts, WOOD_DARK, grow=0)
    for i in range(8):  # spokes
        a = i * math.pi / 4 + math.pi / 8
        stroke(img, c, c, c + 64 * math.cos(a), c + 64 * math.sin(a), 3.4, WOOD)
    disc(img, c, c, 11, WOOD_DARK)
    disc(img, c, c, 5, (90, 90, 96, 255))
    return img


def gate(open_):
    """The beetle lord's wooden gate (128 x 80), closed or swung open."""
    img = canvas(128, 80)
    for px in (8, 120):  # posts
        box(img, px, 42, 7, 36, 2, WOOD_DARK)
        box(img, px, 41, 5, 34, 2, WOOD)
        disc(img, px, 8, 6, WOOD_DARK)
    if open_:
        for i in range(3):  # the door seen edge-on against the left post
            box(img, 22 + i * 5, 44, 2.5, 30 - i * 2, 1, WOOD if i % 2 else WOOD_DARK)
    else:
        for i in range(5):
            x = 24 + i * 20
            box(img, x, 46, 8, 28, 2, WOOD_DARK)
            box(img, x, 45, 6, 26, 2, WOOD)
        for y in (30, 60):
            box(img, 64, y, 50, 3.5, 1, WOOD_DARK)
    return img


def lever(on):
    """The sluice lever (64 x 80): a stone base with a wooden handle, up (off) or down (on)."""
    img = canvas(64, 80)
    oval(img, 32, 72, 22, 6, (30, 60, 30, 90))
    box(img, 32, 62, 20, 11, 4, shade(STONE, -0.35))
    box(img, 32, 61, 18, 9, 3, STONE)
    a = math.radians(-35 if on else 35) - math.pi / 2
    tx, ty = 32 + 44 * math.cos(a), 58 + 44 * math.sin(a)
    stroke(img, 32, 58, tx, ty, 3.6, WOOD_DARK)
    stroke(img, 32, 58, tx, ty, 2.4, WOOD)
    disc(img, tx, ty, 6, (200, 70, 60, 255))
    disc(img, tx - 1.5, ty - 1.5, 2, (250, 170, 160, 255))
    disc(img, 32, 58, 4, (90, 90, 96, 255))
    return img


def flower():
    """The flower to collect for the beetle lord (48 x 64): a red poppy on its stem."""
    img = canvas(48, 64)
    oval(img, 24, 60, 10, 3, (30, 60, 30, 90))
    stroke(img, 24, 60, 24, 26, 1.6, (60, 120, 50, 255))
    oval(img, 17, 46, 6, 3, (70, 140, 60, 255))
    for i in range(5):
        a = i * 2 * math.pi / 5 - math.pi / 2
        disc(img, 24 + math.cos(a) * 8, 20 + math.sin(a) * 8, 7.5, (220, 60, 60, 255))
    disc(img, 24, 20, 4.5, (60, 40, 40, 255))
    disc(img, 21, 14, 2, (250, 150, 140, 255))
    return img


def stream_tile():
    """A straight stream running up the screen (128 x 128, seamless top to bottom)."""
    img = canvas(128, 128)
    for y in range(128):
        for x in range(128):
            if x < 8 or x >= 120:
                v = noise(x, y % 128, 41)
                img[y][x] = (int(120 + 20 * v), int(100 + 16 * v), int(66 + 10 * v), 255)  # muddy banks
                continue
            d = min(x - 8, 119 - x) / 40.0
            img[y][x] = (int(70 - 30 * min(1, d)), int(150 - 40 * min(1, d)), int(190 - 20 * min(1, d)), 255)
    for k in range(7):  # ripples that wrap at the tile's edge
        cx, cy = 20 + noise(k, 0, 42) * 88, noise(k, 1, 42) * 128
        for i in range(24):
            x = int(cx + (i - 12) * 0.8)
            y = int(cy + math.sin(i / 3.8) * 2) % 128
            if 10 <= x < 118:
                r, g, b, a = img[y][x]
                img[y][x] = (min(255, r + 70), min(255, g + 60), min(255, b + 40), 255)
    return img


def plank_bridge():
    """Planks across the stream (160 x 72)."""
    img = canvas(160, 72)
    for i in range(8):
        x = 12 + i * 19
        box(img, x + 6, 36, 9, 32, 2, WOOD_DARK)
        box(img, x + 6, 35, 7.5, 30, 2, shade(WOOD, noise(i, 0, 43) * 0.2 - 0.1))
    for y in (12, 60):
        stroke(img, 6, y, 154, y, 2.2, WOOD_DARK)
    return img


def flour_sack():
    img = canvas(48, 56)
    oval(img, 24, 52, 18, 4, (30, 60, 30, 90))
    oval(img, 24, 34, 17, 19, (200, 186, 150, 255), grow=1.2)
    oval(img, 24, 34, 17, 19, (226, 214, 180, 255))
    polygon(img, [(16, 14), (24, 20), (32, 14), (28, 8), (20, 8)], (210, 196, 160, 255))
    stroke(img, 17, 17, 31, 17, 1.4, (150, 110, 70, 255))
    return img


def world_sheets(out):
    marks = Sheet("marks", 256)
    marks.add("cursor", cursor())
    for kind in ("dust", "dot", "sparkle", "star", "note"):
        marks.add("particle_" + kind, particle(kind))
    marks.write(out)

    mill = Sheet("mill", 520)
    mill.add("mill_house", mill_house(), [0.5, 0.1])
    mill.add("mill_wheel", mill_wheel())
    mill.add("gate_closed", gate(False), [0.5, 0.08])
    mill.add("gate_open", gate(True), [0.5, 0.08])
    mill.add("lever_off", lever(False), [0.5, 0.12])
    mill.add("lever_on", lever(True), [0.5, 0.12])
    mill.add("flower", flower(), [0.5, 0.08])
    mill.add("sack", flour_sack(), [0.5, 0.1])
    mill.add("stream", stream_tile())
    mill.add("bridge", plank_bridge())
    mill.write(out)
