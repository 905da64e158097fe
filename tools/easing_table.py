#!/usr/bin/env python3
"""Reference values of the easing curves, worked out apart from the game's code.

Each curve is written here again from Robert Penner's easing equations (with the
game's choices: no special case for expo at 0 and 1, elastic period 0.3 and
amplitude equal to the change, spring as the game defines it), in double
precision. The output is a C++ table for tests/foundation/easing_test.cpp:

    python3 tools/easing_table.py
"""

import math

START, END = 2.0, 5.0
TIMES = (0.1, 0.3, 0.5, 0.7, 0.9)


def linear(s, e, t):
    return s + (e - s) * min(max(t, 0.0), 1.0)


def clerp(s, e, t):
    if e - s < -180:
        return s + ((360 - s) + e) * t
    if e - s > 180:
        return s - ((360 - e) + s) * t
    return s + (e - s) * t


def spring(s, e, t):
    u = min(max(t, 0.0), 1.0)
    k = (math.sin(u * math.pi * (0.2 + 2.5 * u ** 3)) * (1 - u) ** 2.2 + u) * (1 + 1.2 * (1 - u))
    return s + (e - s) * k


def power_in(n):
    return lambda s, e, t: (e - s) * t ** n + s


def power_out(n):
    # 1 - (1 - t)^n, the mirror of the in form.
    return lambda s, e, t: (e - s) * (1 - (1 - t) ** n) + s


def power_in_out(n):
    def f(s, e, t):
        d = e - s
        if t < 0.5:
            return d / 2 * (2 * t) ** n + s
        return d * (1 - (2 - 2 * t) ** n / 2) + s
    return f


def sine_in(s, e, t):
    return (e - s) * (1 - math.cos(t * math.pi / 2)) + s


def sine_out(s, e, t):
    return (e - s) * math.sin(t * math.pi / 2) + s


def sine_in_out(s, e, t):
    return (e - s) * (1 - math.cos(math.pi * t)) / 2 + s


def expo_in(s, e, t):
    return (e - s) * 2 ** (10 * (t - 1)) + s


def expo_out(s, e, t):
    return (e - s) * (1 - 2 ** (-10 * t)) + s


def expo_in_out(s, e, t):
    d = e - s
    if t < 0.5:
        return d / 2 * 2 ** (10 * (2 * t - 1)) + s
    return d / 2 * (2 - 2 ** (-10 * (2 * t - 1))) + s


def circ_in(s, e, t):
    return (e - s) * (1 - math.sqrt(1 - t * t)) + s


def circ_out(s, e, t):
    return (e - s) * math.sqrt(1 - (1 - t) ** 2) + s


def circ_in_out(s, e, t):
    d = e - s
    if t < 0.5:
        return d / 2 * (1 - math.sqrt(1 - (2 * t) ** 2)) + s
    return d / 2 * (1 + math.sqrt(1 - (2 * t - 2) ** 2)) + s


def bounce_out(s, e, t):
    d = e - s
    if t < 1 / 2.75:
        k = 7.5625 * t * t
    elif t < 2 / 2.75:
        k = 7.5625 * (t - 1.5 / 2.75) ** 2 + 0.75
    elif t < 2.5 / 2.75:
        k = 7.5625 * (t - 2.25 / 2.75) ** 2 + 0.9375
    else:
        k = 7.5625 * (t - 2.625 / 2.75) ** 2 + 0.984375
    return d * k + s


def bounce_in(s, e, t):
    d = e - s
    return d - bounce_out(0, d, 1 - t) + s


def bounce_in_out(s, e, t):
    d = e - s
    if t < 0.5:
        return bounce_in(0, d, 2 * t) / 2 + s
    return bounce_out(0, d, 2 * t - 1) / 2 + d / 2 + s


OVERSHOOT = 1.70158


def back_in(s, e, t):
    c = OVERSHOOT
    return (e - s) * t * t * ((c + 1) * t - c) + s


def back_out(s, e, t):
    c = OVERSHOOT
    u = t - 1
    return (e - s) * (u * u * ((c + 1) * u + c) + 1) + s


def back_in_out(s, e, t):
    c = OVERSHOOT * 1.525
    d = e - s
    x = 2 * t
    if x < 1:
        return d / 2 * (x * x * ((c + 1) * x - c)) + s
    x -= 2
    return d / 2 * (x * x * ((c + 1) * x + c) + 2) + s


PERIOD = 0.3


def wave(x):
    return math.sin((x - PERIOD / 4) * 2 * math.pi / PERIOD)


def elastic_in(s, e, t):
    d = e - s
    u = t - 1
    return -(d * 2 ** (10 * u) * wave(u)) + s


def elastic_out(s, e, t):
    d = e - s
    return d * 2 ** (-10 * t) * wave(t) + d + s


def elastic_in_out(s, e, t):
    d = e - s
    u = 2 * t - 1
    if u < 0:
        return -0.5 * d * 2 ** (10 * u) * wave(u) + s
    return 0.5 * d * 2 ** (-10 * u) * wave(u) + d + s


CURVES = [
    ("linear", linear), ("clerp", clerp), ("spring", spring),
    ("easeInQuad", power_in(2)), ("easeOutQuad", power_out(2)), ("easeInOutQuad", power_in_out(2)),
    ("easeInCubic", power_in(3)), ("easeOutCubic", power_out(3)), ("easeInOutCubic", power_in_out(3)),
    ("easeInQuart", power_in(4)), ("easeOutQuart", power_out(4)), ("easeInOutQuart", power_in_out(4)),
    ("easeInQuint", power_in(5)), ("easeOutQuint", power_out(5)), ("easeInOutQuint", power_in_out(5)),
    ("easeInSine", sine_in), ("easeOutSine", sine_out), ("easeInOutSine", sine_in_out),
    ("easeInExpo", expo_in), ("easeOutExpo", expo_out), ("easeInOutExpo", expo_in_out),
    ("easeInCirc", circ_in), ("easeOutCirc", circ_out), ("easeInOutCirc", circ_in_out),
    ("easeInBounce", bounce_in), ("easeOutBounce", bounce_out), ("easeInOutBounce", bounce_in_out),
    ("easeInBack", back_in), ("easeOutBack", back_out), ("easeInOutBack", back_in_out),
    ("easeInElastic", elastic_in), ("easeOutElastic", elastic_out), ("easeInOutElastic", elastic_in_out),
]


def main():
    print(f"  // start {START:g}, end {END:g}; t = " + ", ".join(f"{t:g}" for t in TIMES))
    for name, f in CURVES:
        values = ", ".join(f"{f(START, END, t):.7f}f" for t in TIMES)
        print(f'      {{"{name}", {{{values}}}}},')


if __name__ == "__main__":
    main()
