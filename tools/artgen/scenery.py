"""Shared pieces of the full screens: the night-blue backdrop, glossy lettering and cartoon faces."""

import math

import numpy as np

from bubbles import STYLES, draw_bubble
from canvas import FONT_BOLD, mix, rgb

NAVY_OUTLINE = (14, 18, 52)


def backdrop(cv, seed, glow=(120, 40)):
    """Deep blue with a soft glow and a few faint out-of-focus bubbles."""
    gx, gy = glow
    d = np.hypot((cv.x - gx) / cv.w, (cv.y - gy) / cv.h)
    t = np.clip(d / 0.9, 0, 1)[..., None]
    cv.img = rgb((46, 84, 178)) * (1 - t) + rgb((8, 12, 44)) * t
    rng = np.random.default_rng(seed)
    for _ in range(16):
        x, y = rng.uniform(0, cv.w), rng.uniform(0, cv.h)
        r = rng.uniform(4, 16)
        ring = np.clip(cv.circle(x, y, r) - cv.circle(x, y, r - 1.2), 0, 1)
        cv.paint(cv.circle(x, y, r), (150, 190, 255), 0.05)
        cv.paint(ring, (170, 210, 255), 0.16)
        cv.paint(cv.circle(x - r * 0.4, y - r * 0.4, r * 0.18), (220, 235, 255), 0.25)


def glossy_text(cv, x, y, s, size, fills, align="m", outline=(255, 255, 255), dark=NAVY_OUTLINE,
                spacing=0.0, font=FONT_BOLD, stroke=(2.0, 4.0), shadow=True):
    """Lettering in the bubble style: letters in turn take the fill colours, with a white rim, a dark edge,
    a drop shadow and a gloss band over their upper half. y is the baseline."""
    def union(st):
        return np.max(cv.letters(x, y, s, size, font, align, spacing, st), axis=0)

    if shadow:
        cv.paint(cv.blur(union(stroke[1]), 0.8), (0, 0, 20), 0.55)
    cv.paint(union(stroke[1]), dark)
    cv.paint(union(stroke[0]), outline)
    masks = cv.letters(x, y, s, size, font, align, spacing)
    full = np.max(masks, axis=0)
    ys = np.where(full.sum(axis=1) > 0)[0]
    top, bot = ys.min() / cv.ss, ys.max() / cv.ss
    t = np.clip((cv.y - top) / max(1.0, bot - top), 0, 1)[..., None]
    k = 0
    for ch, m in zip(s, masks):
        if ch == " ":
            continue
        c = fills[k % len(fills)]
        k += 1
        col = rgb(mix(c, (255, 255, 255), 0.30)) * (1 - t) + rgb(mix(c, (0, 0, 0), 0.28)) * t
        cv.paint(m, col)
    gloss = np.clip((top + (bot - top) * 0.42 - cv.y) * 2, 0, 1)
    cv.paint(full * gloss, (255, 255, 255), 0.38)


# ---- faces ------------------------------------------------------------------
def eye(cv, x, y, rx, ry, look=(0.0, 0.15), pupil=0.55):
    cv.paint(cv.ellipse(x, y, rx + 1.3, ry + 1.3), NAVY_OUTLINE)
    white = cv.ellipse(x, y, rx, ry)
    cv.paint(white, (252, 252, 255))
    cv.paint(white * np.clip((cv.y - (y - ry * 0.2)) / (ry * 1.6), 0, 1), (190, 200, 225), 0.5)
    px, py = x + look[0] * rx, y + look[1] * ry
    pr = min(rx, ry) * pupil
    cv.paint(cv.circle(px, py, pr) * white, (20, 24, 40))
    cv.paint(cv.circle(px - pr * 0.35, py - pr * 0.4, pr * 0.33) * white, (255, 255, 255))


def happy_eye(cv, x, y, w, thick):
    """A closed, smiling eye: an upward arc."""
    pts = [(x + w * math.cos(a), y - w * 0.55 * math.sin(a)) for a in np.linspace(0.15, math.pi - 0.15, 14)]
    cv.paint(cv.line(pts, thick), (30, 24, 20))


def brow(cv, x0, y0, x1, y1, bend, thick):
    mx, my = (x0 + x1) / 2, (y0 + y1) / 2 - bend
    pts = [((1 - t) ** 2 * x0 + 2 * (1 - t) * t * mx + t * t * x1, (1 - t) ** 2 * y0 + 2 * (1 - t) * t * my + t * t * y1)
           for t in np.linspace(0, 1, 12)]
    cv.paint(cv.line(pts, thick), (30, 24, 20))


def face_ball(cv, cx, cy, r, style):
    st = dict(STYLES[style])
    st["symbol"] = None
    draw_bubble(cv, cx, cy, r, r, st, outline=max(1.5, r / 20), gloss=(-0.52, -0.6, 0.26, 0.13), glint=False)


def blush(cv, x, y, r):
    cv.paint(cv.blur(cv.ellipse(x, y, r, r * 0.6), r * 0.25), (255, 130, 150), 0.4)
