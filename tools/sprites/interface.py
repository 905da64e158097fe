"""Interface sprites: the speech bubble and the speaker hint with its off-screen arrow, the
diary book with its bookmarks, stickers and settings controls, the start-menu buttons, the
end card and the diary's level previews.

Pieces that a speaker's identity colours (bubble, tail, hint, arrow) are drawn white with a
grey rim, so the image tint gives them the identity's colour. Images stretch to their rect,
so each piece is drawn at the size its template shows it (or twice that for small ones)."""
import math

from characters import molly_frame
from draw import (Sheet, box, canvas, cut, disc, fill, noise, oval, paste, polygon, polyline, ring, sd_box,
                  sd_circle, sd_polygon, shade, star, stroke, vertical_gradient, with_alpha)

WHITE = (255, 255, 255, 255)
RIM = (190, 190, 196, 255)
PAPER = (246, 238, 214, 255)
PAPER_EDGE = (222, 208, 172, 255)
LEATHER = (112, 74, 50, 255)
INK = (62, 48, 40, 255)
GREEN = (92, 160, 80, 255)
GOLD = (238, 196, 84, 255)


def plate(w, h, r, colour, rim=None, rim_width=3.0, top_light=0.0):
    """A rounded plate filling a w x h image, with an optional rim and a lighter top half."""
    img = canvas(w, h)
    cx, cy, hw, hh = w / 2, h / 2, w / 2 - 1.5, h / 2 - 1.5
    if rim:
        box(img, cx, cy, hw, hh, r, rim)
        hw, hh, r = hw - rim_width, hh - rim_width, max(1.0, r - rim_width)
    if top_light:
        top = shade(colour, top_light)
        box(img, cx, cy, hw, hh, r, vertical_gradient(top, colour, cy - hh, cy + hh))
    else:
        box(img, cx, cy, hw, hh, r, colour)
    return img


# ---------------------------------------------------------------------------
# Speech bubbles and hints

def bubble_tail():
    """The tail below a bubble, pointing down (its rect's pivot is at its top)."""
    img = canvas(44, 48)
    polygon(img, [(2, 0), (42, 0), (20, 46)], RIM)
    polygon(img, [(7, 0), (37, 0), (20.5, 38)], WHITE)
    return img


def hint_arrow():
    """The off-screen pointer's arrow, pointing up (rotated towards the character)."""
    img = canvas(48, 64)
    pts = [(24, 3), (45, 30), (33, 30), (33, 61), (15, 61), (15, 30), (3, 30)]
    polygon(img, pts, RIM, grow=0)
    inner = [(24, 9), (39, 27), (30, 27), (30, 58), (18, 58), (18, 27), (9, 27)]
    polygon(img, inner, WHITE)
    return img


def hint_indicator():
    """The round badge at the screen edge that carries the arrow."""
    img = canvas(96, 96)
    disc(img, 48, 50, 44, (0, 0, 0, 60))  # a soft shadow below
    disc(img, 48, 47, 44, RIM)
    disc(img, 48, 47, 39, WHITE)
    for i, dx in enumerate((-16, 0, 16)):  # "..." for the character that wants to talk
        disc(img, 48 + dx, 47, 5.5, (120, 120, 128, 255))
    return img


def speech_sheet(out):
    sheet = Sheet("speech", 512, ppu=100)
    sheet.add("bubble", plate(320, 96, 30, WHITE, rim=RIM, rim_width=3))
    sheet.add("hint_bubble", plate(96, 64, 26, WHITE, rim=RIM, rim_width=3))
    sheet.add("tail", bubble_tail(), [0.5, 1.0])
    sheet.add("arrow", hint_arrow())
    sheet.add("indicator", hint_indicator())
    sheet.write(out)


# ---------------------------------------------------------------------------
# The diary

def paper(img, x0, y0, x1, y1, r, seed):
    box(img, (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2, r, PAPER_EDGE)
    def tone(x, y):
        v = noise(x // 3, y // 3, seed) * 0.06 - 0.03
        return shade(PAPER, v)
    box(img, (x0 + x1) / 2, (y0 + y1) / 2 - 1.5, (x1 - x0) / 2 - 3, (y1 - y0) / 2 - 4, max(1, r - 2), tone)


def lily_doodle(img, cx, cy, s, colour):
    """A small ink doodle of a lily pad with a note beside it, drawn on paper."""
    oval(img, cx, cy, 15 * s, 11 * s, colour)
    polygon(img, [(cx - 3 * s, cy - 12 * s), (cx + 3 * s, cy - 12 * s), (cx, cy)], PAPER)  # the notch
    oval(img, cx + 22 * s, cy - 4 * s, 4 * s, 3 * s, colour)
    stroke(img, cx + 25.5 * s, cy - 5 * s, cx + 25.5 * s, cy - 20 * s, 1.1 * s, colour)


def diary_spread():
    """The open book: leather edge, two facing pages and the spine's shadow (960 x 600)."""
    w, h = 960, 600
    img = canvas(w, h)
    box(img, w / 2, h / 2 + 4, w / 2 - 4, h / 2 - 6, 26, (0, 0, 0, 70))  # shadow
    box(img, w / 2, h / 2, w / 2 - 6, h / 2 - 8, 26, shade(LEATHER, -0.25))
    box(img, w / 2, h / 2 - 2, w / 2 - 12, h / 2 - 14, 22, LEATHER)
    paper(img, 34, 28, w / 2 - 4, h - 30, 12, 11)
    paper(img, w / 2 + 4, 28, w - 34, h - 30, 12, 12)
    # the spine: a darkening towards the middle of the two pages
    def spine(x, y):
        d = abs(x + 0.5 - w / 2) / 40.0
        return (90, 66, 40, int(110 * max(0.0, 1 - d) ** 2))
    fill(img, (w / 2 - 40, 30, w / 2 + 40, h - 32), lambda px, py: sd_box(px, py, w / 2, h / 2, 40, h / 2 - 34), spine)
    for y in range(60, h - 60, 48):  # stitches
        stroke(img, w / 2 - 1, y, w / 2 - 1, y + 14, 1.3, (150, 120, 80, 200))
    lily_doodle(img, w - 110, h - 80, 1.0, with_alpha(INK, 60))
    return img


def diary_cover():
    """The closed book, front cover (for the diary's closed state and the open button)."""
    w, h = 300, 380
    img = canvas(w, h)
    box(img, w / 2 + 4, h / 2 + 4, w / 2 - 10, h / 2 - 10, 20, (0, 0, 0, 70))
    box(img, w / 2 + 10, h / 2, w / 2 - 14, h / 2 - 16, 14, PAPER_EDGE)  # page block
    box(img, w / 2, h / 2, w / 2 - 12, h / 2 - 12, 20, shade(LEATHER, -0.25))
    box(img, w / 2, h / 2 - 2, w / 2 - 18, h / 2 - 18, 16, LEATHER)
    stroke(img, 40, 20, 40, h - 22, 3, shade(LEATHER, -0.3))  # spine fold
    box(img, w / 2 + 12, 130, 80, 46, 10, shade(LEATHER, 0.25))  # label
    box(img, w / 2 + 12, 130, 74, 40, 8, PAPER)
    lily_doodle(img, w / 2 - 8, 142, 1.3, GREEN)
    box(img, w - 40, h / 2, 14, 30, 4, GOLD)  # the clasp
    return img


def diary_page():
    """One page on its own (a page template's background), 460 x 560."""
    img = canvas(460, 560)
    paper(img, 2, 2, 458, 558, 12, 13)
    return img


def ribbon(colour, w=64, h=150):
    """A bookmark ribbon hanging down with a notched end."""
    img = canvas(w, h)
    pts = [(4, 0), (w - 4, 0), (w - 4, h - 4), (w / 2, h - 26), (4, h - 4)]
    polygon(img, pts, shade(colour, -0.3))
    inner = [(9, 0), (w - 9, 0), (w - 9, h - 14), (w / 2, h - 33), (9, h - 14)]
    polygon(img, inner, colour)
    stroke(img, w / 2, 6, w / 2, h - 40, 1.2, with_alpha(shade(colour, 0.35), 160))
    return img


def tab(colour, icon, w=96, h=72):
    """A bookmark tab sticking out to the right of the book, with an icon."""
    img = canvas(w, h)
    box(img, w / 2 - 6, h / 2, w / 2 - 4, h / 2 - 4, 14, shade(colour, -0.3))
    box(img, w / 2 - 6, h / 2 - 1.5, w / 2 - 8, h / 2 - 8, 11, colour)
    icon(img, w / 2 + 4, h / 2 - 1, 1.0)
    return img


def icon_arrow(direction):
    def draw(img, cx, cy, s, colour=WHITE):
        k = 1 if direction == "right" else -1
        pts = [(cx - 10 * s * k, cy - 14 * s), (cx + 12 * s * k, cy), (cx - 10 * s * k, cy + 14 * s)]
        polygon(img, pts, colour)
    return draw


def icon_gear(img, cx, cy, s, colour=WHITE):
    polygon(img, star(cx, cy, 17 * s, 12 * s, points=8, turn=0), colour)
    disc(img, cx, cy, 12.5 * s, colour)
    disc(img, cx, cy, 5.5 * s, shade(colour, -0.55))


def icon_back(img, cx, cy, s, colour=WHITE):
    pts = [(cx + 12 * math.cos(t / 10 * math.pi) * s, cy - 12 * math.sin(t / 10 * math.pi) * s + 2 * s)
           for t in range(0, 11)]
    polyline(img, pts, 3.2 * s, colour)
    polygon(img, [(cx - 20 * s, cy + 2 * s), (cx - 4 * s, cy + 2 * s), (cx - 12 * s, cy + 13 * s)], colour)


def icon_home(img, cx, cy, s, colour=WHITE):
    polygon(img, [(cx - 16 * s, cy - 1 * s), (cx, cy - 16 * s), (cx + 16 * s, cy - 1 * s)], colour)
    box(img, cx, cy + 6 * s, 11 * s, 9 * s, 1, colour)
    box(img, cx, cy + 10 * s, 3.5 * s, 5.5 * s, 1, shade(colour, -0.55))


def icon_replay(img, cx, cy, s, colour=WHITE):
    pts = [(cx + 13 * s * math.cos(a / 12 * 1.6 * math.pi + 0.6), cy + 13 * s * math.sin(a / 12 * 1.6 * math.pi + 0.6))
           for a in range(13)]
    polyline(img, pts, 3 * s, colour)
    ex, ey = pts[-1]
    polygon(img, [(ex - 7 * s, ey - 2 * s), (ex + 7 * s, ey - 6 * s), (ex + 2 * s, ey + 8 * s)], colour)


def icon_check(img, cx, cy, s, colour=WHITE):
    polyline(img, [(cx - 13 * s, cy), (cx - 4 * s, cy + 10 * s), (cx + 14 * s, cy - 10 * s)], 3.6 * s, colour)


def icon_cross(img, cx, cy, s, colour=WHITE):
    stroke(img, cx - 11 * s, cy - 11 * s, cx + 11 * s, cy + 11 * s, 3.6 * s, colour)
    stroke(img, cx - 11 * s, cy + 11 * s, cx + 11 * s, cy - 11 * s, 3.6 * s, colour)


def icon_book(img, cx, cy, s, colour=WHITE):
    box(img, cx, cy, 16 * s, 20 * s, 3 * s, colour)
    box(img, cx + 2 * s, cy, 11 * s, 16 * s, 2 * s, shade(colour, -0.45))
    stroke(img, cx - 12 * s, cy - 19 * s, cx - 12 * s, cy + 19 * s, 1.6 * s, shade(colour, -0.3))


def photo_frame():
    """The replay tab: a pinned photo frame around the level's preview (inner 120 x 78)."""
    img = canvas(150, 120)
    box(img, 77, 62, 70, 54, 4, (0, 0, 0, 60))
    box(img, 75, 59, 70, 54, 4, (250, 248, 240, 255))
    box(img, 75, 55, 62, 41, 2, (60, 60, 60, 255))  # where the preview goes
    disc(img, 75, 9, 7, (210, 70, 60, 255))  # a pin
    disc(img, 73, 7, 2.4, (250, 180, 170, 255))
    return img


def sticker(kind):
    """Round stickers (96 x 96): "locked" (a dashed placeholder) and the level stickers."""
    img = canvas(96, 96)
    if kind == "locked":
        for i in range(16):
            a0 = i * math.pi / 8
            stroke(img, 48 + 38 * math.cos(a0), 48 + 38 * math.sin(a0),
                   48 + 38 * math.cos(a0 + 0.22), 48 + 38 * math.sin(a0 + 0.22), 2.2, (150, 136, 110, 200))
        disc(img, 48, 48, 9, (170, 156, 130, 160))
        return img
    disc(img, 48, 50, 44, (0, 0, 0, 50))
    disc(img, 48, 47, 44, WHITE)
    if kind == "frog":
        disc(img, 48, 47, 38, (170, 220, 140, 255))
        oval(img, 48, 56, 26, 18, (70, 160, 60, 255))
        for ex in (34, 62):
            disc(img, ex, 38, 9, (70, 160, 60, 255))
            disc(img, ex, 37, 6, (250, 250, 240, 255))
            disc(img, ex + 0.5, 37.5, 2.8, (20, 20, 30, 255))
        oval(img, 48, 62, 10, 3, (40, 100, 40, 255))
    elif kind == "wheel":
        disc(img, 48, 47, 38, (170, 200, 236, 255))
        ring(img, 48, 47, 22, 6, (130, 90, 60, 255))
        for i in range(8):
            a = i * math.pi / 4
            stroke(img, 48, 47, 48 + 28 * math.cos(a), 47 + 28 * math.sin(a), 3, (130, 90, 60, 255))
        disc(img, 48, 47, 6, (100, 70, 45, 255))
    elif kind == "note":
        disc(img, 48, 47, 38, (250, 226, 150, 255))
        oval(img, 42, 60, 10, 7.5, (90, 70, 150, 255))
        stroke(img, 51, 59, 51, 26, 2.8, (90, 70, 150, 255))
        polygon(img, [(51, 24), (66, 32), (66, 40), (51, 33)], (90, 70, 150, 255))
    return img


def dialog_plate():
    """The plate of the return-to-menu question and the keep-or-revert overlay (480 x 240)."""
    img = canvas(480, 240)
    box(img, 242, 124, 236, 112, 24, (0, 0, 0, 70))
    box(img, 240, 120, 236, 112, 24, PAPER_EDGE)
    box(img, 240, 118, 229, 105, 20, PAPER)
    return img


def diary_sheet(out):
    sheet = Sheet("diary", 1024, ppu=100)
    sheet.add("spread", diary_spread())
    sheet.add("cover", diary_cover())
    sheet.add("page", diary_page())
    sheet.add("dialog", dialog_plate())
    for name, colour in (("ribbon_red", (196, 70, 64, 255)), ("ribbon_blue", (70, 110, 180, 255)),
                         ("ribbon_green", (80, 150, 80, 255))):
        sheet.add(name, ribbon(colour), [0.5, 1.0])
    tab_colour = (176, 120, 70, 255)
    sheet.add("tab_next", tab(tab_colour, icon_arrow("right")))
    sheet.add("tab_previous", tab(tab_colour, icon_arrow("left")))
    sheet.add("tab_settings", tab((96, 120, 140, 255), icon_gear))
    sheet.add("tab_back", tab((96, 120, 140, 255), icon_back))
    sheet.add("tab_menu", tab((150, 90, 90, 255), icon_home))
    sheet.add("tab_replay", tab((90, 140, 90, 255), icon_replay))
    sheet.add("photo_frame", photo_frame())
    for kind in ("locked", "frog", "wheel", "note"):
        sheet.add("sticker_" + kind, sticker(kind))
    sheet.write(out)


# ---------------------------------------------------------------------------
# Settings controls and the buttons the interface shares

def toggle(on):
    img = canvas(96, 48)
    track = (110, 170, 96, 255) if on else (186, 178, 160, 255)
    box(img, 48, 24, 44, 20, 20, shade(track, -0.3))
    box(img, 48, 24, 41, 17, 17, track)
    kx = 70 if on else 26
    disc(img, kx, 25.5, 16, (0, 0, 0, 50))
    disc(img, kx, 24, 15, WHITE)
    disc(img, kx, 24, 12, (248, 246, 238, 255))
    return img


def slider_track(filled):
    img = canvas(320, 24)
    colour = (110, 170, 96, 255) if filled else (200, 190, 168, 255)
    box(img, 160, 12, 157, 9, 9, shade(colour, -0.3))
    box(img, 160, 12, 154, 6, 6, colour)
    return img


def slider_handle():
    img = canvas(48, 48)
    disc(img, 24, 26, 20, (0, 0, 0, 60))
    disc(img, 24, 23, 20, shade(GOLD, -0.3))
    disc(img, 24, 23, 17, GOLD)
    disc(img, 20, 19, 6, shade(GOLD, 0.5))
    return img


def round_button(colour, icon):
    img = canvas(56, 56)
    disc(img, 28, 30, 25, (0, 0, 0, 60))
    disc(img, 28, 27, 25, shade(colour, -0.3))
    disc(img, 28, 27, 22, colour)
    icon(img, 28, 27, 0.8)
    return img


def text_button(colour, icon=None, w=200, h=64):
    """A plate for a button with a text (and an icon on its left)."""
    img = canvas(w, h)
    box(img, w / 2, h / 2 + 2, w / 2 - 2, h / 2 - 3, h / 2 - 6, (0, 0, 0, 60))
    box(img, w / 2, h / 2, w / 2 - 2, h / 2 - 4, h / 2 - 6, shade(colour, -0.3))
    box(img, w / 2, h / 2 - 1, w / 2 - 5, h / 2 - 7, h / 2 - 9,
        vertical_gradient(shade(colour, 0.18), colour, 6, h - 10))
    if icon:
        icon(img, 34, h / 2 - 1, 0.8)
    return img


def widgets_sheet(out):
    sheet = Sheet("widgets", 512, ppu=100)
    sheet.add("toggle_off", toggle(False))
    sheet.add("toggle_on", toggle(True))
    sheet.add("slider_track", slider_track(False))
    sheet.add("slider_fill", slider_track(True))
    sheet.add("slider_handle", slider_handle())
    sheet.add("arrow_left", round_button((176, 120, 70, 255), icon_arrow("left")))
    sheet.add("arrow_right", round_button((176, 120, 70, 255), icon_arrow("right")))
    sheet.add("close", round_button((170, 90, 80, 255), icon_cross))
    sheet.add("open_diary", round_button(LEATHER, icon_book))
    sheet.add("button_apply", text_button((96, 160, 84, 255), icon_check))
    sheet.add("button_revert", text_button((176, 104, 84, 255), icon_back))
    sheet.add("button_plain", text_button((176, 140, 96, 255)))
    sheet.write(out)


# ---------------------------------------------------------------------------
# Start menu, end card and previews

def menu_icon(kind):
    img = canvas(64, 64)
    if kind == "level01":
        oval(img, 32, 38, 24, 18, (52, 128, 58, 255))
        oval(img, 32, 38, 20, 15, (72, 156, 70, 255))
        notch = [(28, 18), (36, 18), (32, 37)]
        cut(img, (28, 18, 36, 37), lambda px, py: sd_polygon(px, py, notch))
        oval(img, 28, 36, 6, 4.5, (250, 246, 232, 255))
        stroke(img, 33, 35, 33, 20, 1.6, (250, 246, 232, 255))
    elif kind == "level02":
        ring(img, 32, 32, 20, 5, (150, 104, 66, 255))
        for i in range(8):
            a = i * math.pi / 4 + 0.2
            stroke(img, 32, 32, 32 + 27 * math.cos(a), 32 + 27 * math.sin(a), 3.2, (150, 104, 66, 255))
            box(img, 32 + 26 * math.cos(a), 32 + 26 * math.sin(a), 4, 4, 1, (120, 84, 52, 255))
        disc(img, 32, 32, 6, (110, 76, 48, 255))
    elif kind == "credits":
        pts = []
        for i in range(40):
            t = i / 40 * 2 * math.pi
            x = 16 * math.sin(t) ** 3
            y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
            pts.append((32 + x * 1.5, 33 + y * 1.5))
        polygon(img, pts, (220, 90, 100, 255))
        oval(img, 24, 24, 5, 3.5, (250, 190, 196, 255))
    elif kind == "continue":
        polygon(img, [(20, 12), (52, 32), (20, 52)], (255, 255, 255, 255))
    elif kind == "quit":
        box(img, 28, 32, 14, 22, 2, (150, 104, 66, 255))
        box(img, 28, 32, 10, 18, 1, (90, 64, 44, 255))
        disc(img, 34, 33, 2, GOLD)
        polygon(img, [(40, 25), (56, 32), (40, 39)], (255, 255, 255, 255))
    elif kind == "account":
        disc(img, 32, 23, 10, (255, 255, 255, 255))
        oval(img, 32, 50, 18, 12, (255, 255, 255, 255))
    return img


def menu_sheet(out):
    sheet = Sheet("menu", 700, ppu=100)
    sheet.add("button", text_button((92, 150, 80, 255), w=320, h=80))
    sheet.add("button_selected", text_button((236, 186, 76, 255), w=320, h=80))
    for kind in ("level01", "level02", "credits", "continue", "quit", "account"):
        sheet.add("icon_" + kind, menu_icon(kind))
    sheet.write(out)


def frog_silhouette(img, cx, cy, s, colour):
    oval(img, cx, cy, 22 * s, 16 * s, colour)
    for ex in (-11, 11):
        disc(img, cx + ex * s, cy - 14 * s, 7 * s, colour)
    for fx in (-16, 16):
        oval(img, cx + fx * s, cy + 15 * s, 8 * s, 3.5 * s, colour)


def end_card():
    """The pond at night with the two friends on a lily pad (640 x 360)."""
    w, h = 640, 360
    img = canvas(w, h)
    fill(img, (0, 0, w, h), lambda px, py: -1, vertical_gradient((20, 28, 64, 255), (56, 70, 120, 255), 0, 230))
    for k in range(70):  # stars
        x, y = noise(k, 0, 21) * w, noise(k, 1, 21) * 200
        disc(img, x, y, 0.6 + noise(k, 2, 21) * 1.2, (250, 246, 220, int(120 + 130 * noise(k, 3, 21))))
    disc(img, 510, 74, 40, (250, 244, 210, 255))  # the moon
    sky = vertical_gradient((20, 28, 64, 255), (56, 70, 120, 255), 0, 230)
    fill(img, (490, 28, 562, 100), lambda px, py: sd_circle(px, py, 526, 64, 36), sky)  # a crescent
    fill(img, (0, 220, w, h), lambda px, py: -1, vertical_gradient((40, 80, 110, 255), (24, 46, 70, 255), 220, h))
    for k in range(16):  # moonlight on the water
        y = 236 + k * 7
        half = 40 - k * 2
        stroke(img, 510 - half, y, 510 + half, y, 1.2, (250, 244, 210, 120))
    oval(img, 300, 300, 130, 30, (40, 96, 52, 255))  # the lily pad
    oval(img, 300, 296, 120, 25, (58, 128, 62, 255))
    frog_silhouette(img, 255, 262, 1.6, (30, 50, 36, 255))
    mouse = molly_frame(0, "closed", False)
    dark = [[(24, 40, 34, p[3]) if p[3] else p for p in row] for row in mouse]
    big = [[dark[y // 2][x // 2] for x in range(128)] for y in range(128)]
    paste(img, big, 290, 172)
    for k in range(12):  # reeds on the banks
        x = 20 + k * 9 if k < 6 else w - 90 + (k - 6) * 10
        stroke(img, x, 235, x + 3, 170 - (k % 3) * 14, 2, (20, 40, 30, 255))
    return img


def level_preview(kind):
    """A little painting of a level for its diary page and replay tab (240 x 156)."""
    w, h = 240, 156
    img = canvas(w, h)
    if kind == "level01":
        fill(img, (0, 0, w, h), lambda px, py: -1, (96, 160, 78, 255))
        box(img, 130, 80, 70, 50, 30, (70, 140, 180, 255))
        for i, (x, y) in enumerate(((70, 44), (100, 70), (150, 60), (180, 100))):
            box(img, x, y, 12, 12, 2, (240, 232, 205, 255))
            oval(img, x - 2, y + 4, 3.5, 2.5, [(200, 60, 60, 255), (60, 120, 200, 255)][i % 2])
        frog_silhouette(img, 40, 110, 0.7, (70, 160, 60, 255))
        for x in (200, 208, 216):
            stroke(img, x, 150, x + 2, 108, 1.6, (64, 120, 50, 255))
    else:
        fill(img, (0, 0, w, h), lambda px, py: -1, vertical_gradient((150, 196, 230, 255), (110, 170, 90, 255), 0, 90))
        fill(img, (0, 90, w, h), lambda px, py: -1, (100, 160, 80, 255))
        box(img, 90, 70, 46, 34, 3, (200, 180, 150, 255))  # the mill
        polygon(img, [(36, 42), (90, 10), (144, 42)], (150, 70, 60, 255))
        box(img, 90, 88, 9, 16, 2, (110, 76, 48, 255))
        ring(img, 160, 82, 26, 5, (150, 104, 66, 255))
        for i in range(8):
            a = i * math.pi / 4
            stroke(img, 160, 82, 160 + 30 * math.cos(a), 82 + 30 * math.sin(a), 2.4, (150, 104, 66, 255))
        fill(img, (120, 112, 240, 130), lambda px, py: -1, (80, 140, 190, 255))  # the stream
    return img


def art_sheet(out):
    sheet = Sheet("art", 884, ppu=100)
    sheet.add("endcard", end_card())
    sheet.add("preview_level01", level_preview("level01"))
    sheet.add("preview_level02", level_preview("level02"))
    sheet.write(out)


def interface_sheets(out):
    speech_sheet(out)
    diary_sheet(out)
    widgets_sheet(out)
    menu_sheet(out)
    art_sheet(out)
