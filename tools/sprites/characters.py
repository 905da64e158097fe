"""The talking characters besides Vevazu: Molly (a singing field mouse), the beetle lord, the
bird in the reeds and the snail by the mill path. Each faces right when not flipped, as the
frog does, and stands on a pivot near its feet."""
import math

from draw import Sheet, canvas, disc, oval, polygon, shade, stroke, with_alpha

INK = (40, 30, 30, 255)
WHITE = (252, 250, 244, 255)
FEET = [0.5, 0.1]


def eye(img, x, y, r=3.2, closed=False, glint=True):
    if closed:  # a smiling arc for singing and happy faces
        for i in range(9):
            t = math.pi * (0.15 + 0.7 * i / 8)
            disc(img, x + math.cos(t) * r, y - math.sin(t) * r * 0.7 + r * 0.4, 0.9, INK)
        return
    disc(img, x, y, r, INK)
    if glint:
        disc(img, x + r * 0.35, y - r * 0.35, r * 0.35, WHITE)


def music_note(img, x, y, colour, size=1.0):
    oval(img, x, y, 3.2 * size, 2.4 * size, colour)
    stroke(img, x + 2.6 * size, y - 0.5 * size, x + 2.6 * size, y - 10 * size, 0.8 * size, colour)
    stroke(img, x + 2.6 * size, y - 10 * size, x + 6 * size, y - 7.5 * size, 0.9 * size, colour)


def molly_frame(breath, mouth, sing):
    """breath: 0 or 1 (a slight squash); mouth: 'closed', 'open' or 'round'; sing: a floating note."""
    img = canvas(64, 64)
    fur, belly, ear_in = (206, 160, 132, 255), (242, 214, 190, 255), (240, 160, 170, 255)
    squash = 1.0 + 0.04 * breath
    by = 42 + breath * 0.8
    # tail: a thin curl behind the body
    pts = [(18 - 8 * math.sin(t / 10 * math.pi), 52 - t * 1.6) for t in range(11)]
    for (ax, ay), (bx, by2) in zip(pts, pts[1:]):
        stroke(img, ax - 2, ay, bx - 2, by2, 1.3, shade(fur, -0.15))
    oval(img, 31, by, 15 * squash, 14 / squash, shade(fur, -0.2), grow=1.2)  # rim
    oval(img, 31, by, 15 * squash, 14 / squash, fur)
    oval(img, 33, by + 3, 9, 9, belly)
    # head, a little forward (to the right)
    hx, hy = 36, by - 16
    for ex, ey in ((hx - 9, hy - 9), (hx + 6, hy - 11)):  # ears
        disc(img, ex, ey, 7.5, shade(fur, -0.2), grow=1.0)
        disc(img, ex, ey, 7.5, fur)
        disc(img, ex + 0.5, ey + 0.5, 4.5, ear_in)
    oval(img, hx, hy, 12, 10.5, shade(fur, -0.2), grow=1.2)
    oval(img, hx, hy, 12, 10.5, fur)
    oval(img, hx + 7, hy + 3, 6, 4.5, belly)  # muzzle
    disc(img, hx + 12, hy + 1.5, 2.2, (200, 90, 110, 255))  # nose
    for wy in (-1.5, 1.5):  # whiskers
        stroke(img, hx + 10, hy + 3 + wy, hx + 18, hy + 2 + wy * 2.2, 0.45, with_alpha(INK, 150))
    eye(img, hx + 1, hy - 2, closed=sing)
    eye(img, hx + 8, hy - 3, r=2.6, closed=sing)
    if mouth == "open":
        oval(img, hx + 7, hy + 6.5, 2.6, 1.9, (120, 40, 50, 255))
    elif mouth == "round":
        oval(img, hx + 7, hy + 6.5, 2.2, 2.6, (120, 40, 50, 255))
    else:
        stroke(img, hx + 5, hy + 6.5, hx + 9, hy + 6.2, 0.7, INK)
    # cheeks and feet
    disc(img, hx - 2, hy + 4, 2.2, with_alpha(ear_in, 140))
    for fx in (24, 38):
        oval(img, fx, 57.5, 5.5, 2.6, shade(fur, -0.25))
    if sing:
        music_note(img, 52 - 3 * breath, 16 - 3 * breath, (90, 70, 150, 255), 0.9)
    return img


def beetle_frame(breath, jaws_open, command):
    """The beetle lord: a round dark shell, a tiny crown, antennae and mandibles; `command`
    raises a front leg and tips the crown."""
    img = canvas(80, 80)
    shell, shine, leg = (64, 52, 96, 255), (120, 104, 170, 255), (44, 36, 60, 255)
    gold = (236, 190, 70, 255)
    by = 50 - breath
    # six legs, three a side
    for i, lx in enumerate((26, 38, 50)):
        stroke(img, lx, by + 8, lx - 8 + i * 2, 72, 1.8, leg)
        stroke(img, lx + 6, by + 8, lx + 12 + i * 2, 72, 1.8, leg)
    oval(img, 38, by, 22, 17 + breath * 0.5, shade(shell, -0.4), grow=1.3)
    oval(img, 38, by, 22, 17 + breath * 0.5, shell)
    stroke(img, 38, by - 15, 38, by + 16, 0.8, shade(shell, -0.45))  # the wing seam
    oval(img, 30, by - 7, 8, 4, with_alpha(shine, 180))
    # head to the right, with mandibles
    hx, hy = 58, by - 8
    disc(img, hx, hy, 10, shade(shell, -0.4), grow=1.2)
    disc(img, hx, hy, 10, shade(shell, -0.1))
    spread = 6 if jaws_open else 2
    for side in (-1, 1):
        pts = [(hx + 7, hy + 2 + side * 2), (hx + 18, hy + 2 + side * (spread + 2)),
               (hx + 20, hy + 2 + side * (spread - 1)), (hx + 10, hy + 2)]
        polygon(img, pts, (90, 60, 40, 255))
    eye(img, hx + 3, hy - 3, r=2.4)
    # antennae
    for ax, tip in ((hx - 3, (hx - 8, hy - 22)), (hx + 3, (hx + 8, hy - 21))):
        stroke(img, ax, hy - 8, tip[0], tip[1], 0.9, leg)
        disc(img, tip[0], tip[1], 2, leg)
    # the crown: three points on a band, tipped when commanding
    tilt = -0.35 if command else 0.0
    cx, cy = hx - 1, hy - 10
    def rot(x, y):
        c, s = math.cos(tilt), math.sin(tilt)
        return (cx + x * c - y * s, cy + x * s + y * c)
    band = [rot(-7, 0), rot(7, 0), rot(7, -3), rot(-7, -3)]
    polygon(img, band, gold)
    for px in (-6, 0, 6):
        polygon(img, [rot(px - 2.5, -3), rot(px + 2.5, -3), rot(px, -9)], gold)
        disc(img, *rot(px, -9), 1.2, (250, 120, 120, 255))
    if command:  # a front leg stretched out to point ahead, under the head
        stroke(img, hx - 8, hy + 15, hx + 19, hy + 13, 2.0, leg)
        disc(img, hx + 19, hy + 13, 2.4, leg)
    return img


def bird_frame(singing):
    img = canvas(48, 48)
    body, wing, breast = (96, 128, 170, 255), (66, 92, 130, 255), (236, 200, 150, 255)
    stroke(img, 12, 30, 4, 36, 3.0, wing)  # tail
    disc(img, 22, 30, 11, shade(body, -0.3), grow=1.0)
    disc(img, 22, 30, 11, body)
    oval(img, 25, 34, 7, 6, breast)
    oval(img, 17, 30, 7, 4.5, wing)
    hx, hy = (30, 17) if singing else (30, 19)
    disc(img, hx, hy, 7.5, shade(body, -0.3), grow=1.0)
    disc(img, hx, hy, 7.5, body)
    if singing:
        polygon(img, [(36, hy - 2), (44, hy - 5), (37, hy)], (240, 160, 60, 255))
        polygon(img, [(36, hy + 1), (43, hy + 3), (36, hy + 3)], (220, 130, 50, 255))
        music_note(img, 40, 8, (60, 60, 110, 255), 0.7)
    else:
        polygon(img, [(36, hy - 1.5), (43, hy + 0.5), (36, hy + 2)], (240, 160, 60, 255))
    eye(img, hx + 2, hy - 1.5, r=1.8)
    for fx in (19, 25):
        stroke(img, fx, 40, fx, 45, 0.8, (150, 100, 60, 255))
    return img


def snail_frame(talking):
    img = canvas(64, 48)
    body, shell = (150, 170, 120, 255), (210, 140, 70, 255)
    oval(img, 32, 40, 24, 5.5, shade(body, -0.25), grow=1.0)  # foot
    oval(img, 32, 40, 24, 5.5, body)
    hx = 50
    stroke(img, hx, 38, hx + 3, 27, 4.5, body)  # the neck
    for tx, ty in ((hx + 1, 16), (hx + 8, 17)):  # eye stalks
        stroke(img, hx + 3, 28, tx, ty, 1.1, body)
        disc(img, tx, ty, 2.4, body)
        disc(img, tx + 0.6, ty, 1.2, INK)
    if talking:
        oval(img, hx + 6, 31, 1.8, 1.4, (90, 50, 50, 255))
    else:
        stroke(img, hx + 5, 31, hx + 7.5, 31, 0.6, INK)
    disc(img, 28, 26, 13, shade(shell, -0.35), grow=1.2)
    disc(img, 28, 26, 13, shell)
    # the spiral: a string of shrinking dots
    for i in range(46):
        t = i * 0.28
        rad = 11 - t * 0.75
        if rad < 1:
            break
        disc(img, 28 + math.cos(t) * rad * 0.9, 26 + math.sin(t) * rad * 0.9, 1.1, shade(shell, -0.4))
    return img


def characters_sheets(out):
    molly = Sheet("molly", 64 * 6 + 10)
    for name, args in (("idle_0", (0, "closed", False)), ("idle_1", (1, "closed", False)),
                       ("talk_0", (0, "open", False)), ("talk_1", (0, "closed", False)),
                       ("sing_0", (0, "round", True)), ("sing_1", (1, "open", True))):
        molly.add("molly_" + name, molly_frame(*args), FEET)
    molly.write(out)

    beetle = Sheet("beetle", 80 * 6 + 10, ppu=64)
    for name, args in (("idle_0", (0, False, False)), ("idle_1", (1, False, False)),
                       ("talk_0", (0, True, False)), ("talk_1", (0, False, False)),
                       ("command_0", (0, False, True)), ("command_1", (1, False, True))):
        beetle.add("beetle_" + name, beetle_frame(*args), [0.5, 0.12])
    beetle.write(out)

    small = Sheet("critters", 48 * 2 + 64 * 2 + 6)
    small.add("bird_idle", bird_frame(False), FEET)
    small.add("bird_sing", bird_frame(True), FEET)
    small.add("snail_idle", snail_frame(False), [0.5, 0.12])
    small.add("snail_talk", snail_frame(True), [0.5, 0.12])
    small.write(out)
