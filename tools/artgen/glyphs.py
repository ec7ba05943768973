"""Digit glyph sets: big level digits, small score digits and outlined +N popup digits."""

import numpy as np

from canvas import FONT_CONDENSED_BOLD, Canvas, mix

# Black is the transparent colour of the small sets, so nothing of a glyph may be pure black.
NEAR_BLACK = (16, 16, 16)
YELLOW_TOP = (255, 248, 130)
YELLOW_BOTTOM = (255, 192, 0)

# 6 x 8 pixel glyphs: crisp two-pixel strokes read well at this size on a handheld screen.
PIXEL_GLYPHS = {
    "1": ["..##..", ".###..", "..##..", "..##..", "..##..", "..##..", "..##..", ".####."],
    "2": [".####.", "##..##", "....##", "...##.", "..##..", ".##...", "##....", "######"],
    "3": ["#####.", "....##", "....##", ".####.", "....##", "....##", "....##", "#####."],
    "4": ["...##.", "..###.", ".#.##.", "##.##.", "######", "...##.", "...##.", "...##."],
    "5": ["######", "##....", "##....", "#####.", "....##", "....##", "##..##", ".####."],
    "6": [".####.", "##....", "##....", "#####.", "##..##", "##..##", "##..##", ".####."],
    "7": ["######", "....##", "...##.", "...##.", "..##..", "..##..", ".##...", ".##..."],
    "8": [".####.", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", ".####."],
    "9": [".####.", "##..##", "##..##", "##..##", ".#####", "....##", "....##", ".####."],
    "0": [".####.", "##..##", "##..##", "##..##", "##..##", "##..##", "##..##", ".####."],
    "+": ["......", "..##..", "..##..", "######", "######", "..##..", "..##..", "......"],
}
DIGIT_ORDER = "1234567890"


def _glyph_mask(ch):
    return np.array([[c == "#" for c in row] for row in PIXEL_GLYPHS[ch]], bool)


def _yellow_rows(n):
    return np.array([mix(YELLOW_TOP, YELLOW_BOTTOM, i / max(1, n - 1)) for i in range(n)], np.float32)


def small_digits():
    """80 x 10: "1".."9","0", 8 x 10 each; yellow with a soft brown drop shadow on transparent black."""
    out = np.zeros((10, 80, 3), np.float32)
    shade = _yellow_rows(8)
    for i, ch in enumerate(DIGIT_ORDER):
        g = _glyph_mask(ch)
        x0, y0 = i * 8 + 1, 1
        cell = out[:, i * 8:i * 8 + 8]
        sh = np.zeros((10, 8), bool)
        sh[y0 + 1:y0 + 9, 2:8] = g
        cell[sh] = (70, 46, 6)
        for y in range(8):
            for x in range(6):
                if g[y, x]:
                    out[y0 + y, x0 + x] = shade[y]
    return out


def plus_digits():
    """88 x 10: "1".."9","0","+", 8 x 10 each; yellow with a dark outline on transparent black."""
    out = np.zeros((10, 88, 3), np.float32)
    shade = _yellow_rows(8)
    for i, ch in enumerate(DIGIT_ORDER + "+"):
        g = np.zeros((10, 8), bool)
        g[1:9, 1:7] = _glyph_mask(ch)
        ring = np.zeros_like(g)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                ring |= np.roll(np.roll(g, dy, 0), dx, 1)
        ring &= ~g
        cell = out[:, i * 8:i * 8 + 8]
        cell[ring] = (58, 30, 4)
        for y in range(10):
            for x in range(8):
                if g[y, x]:
                    cell[y, x] = shade[y - 1]
    return out


def big_text(cv, x, y, s, size=25.5, anchor="ls", outline=1.0):
    """Level-screen lettering: bold yellow with a warm gradient and a thin dark rim."""
    m = cv.text(x, y, s, size, FONT_CONDENSED_BOLD, anchor=anchor)
    rim = cv.text(x, y, s, size, FONT_CONDENSED_BOLD, anchor=anchor, stroke=outline)
    ys = np.where(m.sum(axis=1) > 0)[0]
    top, bot = (ys.min(), ys.max()) if len(ys) else (0, 1)
    t = np.clip((np.arange(m.shape[0]) - top) / max(1, bot - top), 0, 1)
    grad = np.array([mix(YELLOW_TOP, YELLOW_BOTTOM, v) for v in t], np.float32)
    grad = np.broadcast_to(grad[:, None, :], m.shape + (3,))
    cv.paint(rim, (128, 64, 0))
    cv.paint(m, grad)
    # a thin light line along the upper edges gives the letters a little bevel
    hi = np.clip(m - np.roll(m, 3, axis=0), 0, 1)
    cv.paint(hi, (255, 255, 230), 0.6)


BIG_BASELINE = 22.5  # baseline of the big digits inside their 25-row glyph box


def big_digits():
    """190 x 25: "1".."9","0", 19 px each, yellow on opaque black."""
    cv = Canvas(190, 25)
    for i, ch in enumerate(DIGIT_ORDER):
        big_text(cv, i * 19 + 9.5, BIG_BASELINE, ch, anchor="ms")
    return cv.down()
