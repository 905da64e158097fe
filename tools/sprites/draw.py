"""Drawing helpers for the sprite tool: an RGBA canvas as a list of rows, a PNG writer,
alpha blending, and anti-aliased shapes.

Everything is pure Python and deterministic (no clocks, no random module), so the same
script always writes the same bytes. Shapes come in two kinds: the older supersampled
ellipse of the first sheets, and shapes given by a signed distance (negative inside,
in pixels), whose edge is smoothed over one pixel; the distance kind is fast enough for
interface pieces of several hundred pixels.
"""
import math
import struct
import zlib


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


def noise(x, y, seed=0):
    """A deterministic hash of a pixel position, 0..1."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def rounded_inside(x, y, w, h, r):
    """Whether the pixel centre (x, y) lies in a w x h rectangle with corner radius r."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


# ---------------------------------------------------------------------------
# Signed-distance shapes. Coordinates are pixels of the whole image, y down.

def sd_box(px, py, cx, cy, hw, hh, r=0.0):
    """Distance to a box centred at (cx, cy) with half sizes hw, hh and corner radius r."""
    qx = abs(px - cx) - (hw - r)
    qy = abs(py - cy) - (hh - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def sd_circle(px, py, cx, cy, r):
    return math.hypot(px - cx, py - cy) - r


def sd_ellipse(px, py, cx, cy, rx, ry):
    """An approximate distance to an ellipse (exact on the axes, close enough for edges)."""
    dx, dy = (px - cx) / rx, (py - cy) / ry
    k = math.hypot(dx, dy)
    if k == 0:
        return -min(rx, ry)
    grad = math.hypot(dx / rx, dy / ry)
    return (k - 1) * k / grad if grad > 0 else 0.0


def sd_segment(px, py, ax, ay, bx, by, r):
    """Distance to a capsule: the segment a-b thickened by r."""
    vx, vy = bx - ax, by - ay
    wx, wy = px - ax, py - ay
    length2 = vx * vx + vy * vy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, (wx * vx + wy * vy) / length2))
    return math.hypot(wx - vx * t, wy - vy * t) - r


def sd_polygon(px, py, pts):
    """Distance to a simple polygon (any winding), exact."""
    d = float("inf")
    sign = 1.0
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = px - ax, py - ay
        length2 = ex * ex + ey * ey
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, (wx * ex + wy * ey) / length2))
        d = min(d, math.hypot(wx - ex * t, wy - ey * t))
        c1 = py >= ay
        c2 = py < by
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            sign = -sign
    return sign * d


def fill(img, bounds, sdf, colour, grow=0.0):
    """Blends colour over every pixel of bounds (x0, y0, x1, y1) by the coverage of the
    shape sdf(px, py) (grown outwards by `grow` pixels: an outline drawn before the fill).
    colour may be a function (x, y) -> (r, g, b, a) for gradients."""
    h, w = len(img), len(img[0])
    x0, y0, x1, y1 = bounds
    x0, y0 = max(0, int(math.floor(x0 - grow - 1))), max(0, int(math.floor(y0 - grow - 1)))
    x1, y1 = min(w, int(math.ceil(x1 + grow + 1))), min(h, int(math.ceil(y1 + grow + 1)))
    shade = colour if callable(colour) else None
    for y in range(y0, y1):
        row = img[y]
        for x in range(x0, x1):
            d = sdf(x + 0.5, y + 0.5) - grow
            cover = 0.5 - d
            if cover <= 0:
                continue
            if cover > 1:
                cover = 1.0
            r, g, b, a = shade(x, y) if shade else colour
            row[x] = blend(row[x], (r, g, b, int(round(a * cover))))


def box(img, cx, cy, hw, hh, r, colour, grow=0.0):
    fill(img, (cx - hw, cy - hh, cx + hw, cy + hh), lambda px, py: sd_box(px, py, cx, cy, hw, hh, r), colour, grow)


def disc(img, cx, cy, r, colour, grow=0.0):
    fill(img, (cx - r, cy - r, cx + r, cy + r), lambda px, py: sd_circle(px, py, cx, cy, r), colour, grow)


def oval(img, cx, cy, rx, ry, colour, grow=0.0):
    fill(img, (cx - rx, cy - ry, cx + rx, cy + ry), lambda px, py: sd_ellipse(px, py, cx, cy, rx, ry), colour, grow)


def stroke(img, ax, ay, bx, by, r, colour, grow=0.0):
    fill(img, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r),
         lambda px, py: sd_segment(px, py, ax, ay, bx, by, r), colour, grow)


def polyline(img, pts, r, colour):
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        stroke(img, ax, ay, bx, by, r, colour)


def polygon(img, pts, colour, grow=0.0):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    fill(img, (min(xs), min(ys), max(xs), max(ys)), lambda px, py: sd_polygon(px, py, pts), colour, grow)


def ring(img, cx, cy, r, width, colour):
    fill(img, (cx - r - width, cy - r - width, cx + r + width, cy + r + width),
         lambda px, py: abs(sd_circle(px, py, cx, cy, r)) - width / 2, colour)


def star(cx, cy, outer, inner, points=5, turn=-math.pi / 2):
    """The corners of a star polygon."""
    pts = []
    for i in range(points * 2):
        rad = outer if i % 2 == 0 else inner
        a = turn + i * math.pi / points
        pts.append((cx + math.cos(a) * rad, cy + math.sin(a) * rad))
    return pts


def shade(colour, k):
    """colour made lighter (k > 0) or darker (k < 0), alpha kept."""
    r, g, b, a = colour
    if k >= 0:
        return (int(r + (255 - r) * k), int(g + (255 - g) * k), int(b + (255 - b) * k), a)
    return (int(r * (1 + k)), int(g * (1 + k)), int(b * (1 + k)), a)


def with_alpha(colour, a):
    return (colour[0], colour[1], colour[2], a)


def vertical_gradient(top, bottom, y0, y1):
    """A colour function blending top to bottom between rows y0 and y1."""
    span = max(1.0, float(y1 - y0))

    def f(x, y):
        t = min(1.0, max(0.0, (y - y0) / span))
        return tuple(int(round(a + (b - a) * t)) for a, b in zip(top, bottom))
    return f


def paste(dst, src, ox, oy):
    """Blends the image src onto dst with its top-left corner at (ox, oy)."""
    for y, row in enumerate(src):
        gy = oy + y
        if not 0 <= gy < len(dst):
            continue
        for x, p in enumerate(row):
            gx = ox + x
            if p[3] and 0 <= gx < len(dst[0]):
                dst[gy][gx] = blend(dst[gy][gx], p)


class Sheet:
    """A texture of named frames packed in rows, written with its SpriteSheet asset.
    Frames are added left to right and wrap to a new row when the width is used up."""

    def __init__(self, name, width, ppu=64, gap=2):
        self.name, self.width, self.ppu, self.gap = name, width, ppu, gap
        self.frames = []  # (name, x, y, w, h, pivot)
        self.images = []
        self.x = self.y = self.row_h = 0

    def add(self, name, img, pivot=None):
        h, w = len(img), len(img[0])
        if self.x + w > self.width:
            self.x, self.y, self.row_h = 0, self.y + self.row_h + self.gap, 0
        self.frames.append((name, self.x, self.y, w, h, pivot))
        self.images.append((img, self.x, self.y))
        self.x += w + self.gap
        self.row_h = max(self.row_h, h)

    def write(self, out_dir):
        height = self.y + self.row_h
        img = canvas(self.width, height)
        for src, x, y in self.images:
            for row_i, row in enumerate(src):
                img[y + row_i][x:x + len(row)] = row
        write_png(f"{out_dir}/{self.name}.png", self.width, height, img)
        lines = []
        for name, x, y, w, h, pivot in self.frames:
            entry = f'{{ "_name": "{name}", "_rect": [{x}, {y}, {w}, {h}]'
            if pivot is not None:
                entry += f', "_pivot": [{pivot[0]}, {pivot[1]}]'
            lines.append(entry + " }")
        frames = ",\n                           ".join(lines)
        text = ('{ "type": "SpriteSheet",\n'
                f'  "fields": {{ "_texture": "sprites/{self.name}.png", "_pixelsPerUnit": {self.ppu},\n'
                f'              "_frames": [ {frames} ] }} }}\n')
        with open(f"{out_dir}/{self.name}.json", "w") as f:
            f.write(text)


def cut(img, bounds, sdf):
    """Erases the shape sdf from img (alpha scaled down by its coverage): holes and notches."""
    h, w = len(img), len(img[0])
    x0, y0, x1, y1 = bounds
    for y in range(max(0, int(y0) - 1), min(h, int(math.ceil(y1)) + 1)):
        row = img[y]
        for x in range(max(0, int(x0) - 1), min(w, int(math.ceil(x1)) + 1)):
            cover = 0.5 - sdf(x + 0.5, y + 0.5)
            if cover <= 0:
                continue
            r, g, b, a = row[x]
            row[x] = (r, g, b, int(round(a * (1 - min(1.0, cover)))))
