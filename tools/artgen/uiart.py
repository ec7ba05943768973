"""Small pictures of the shell: menu-bar buttons, the program icon and the two pictures of the Extreme rules."""

import math

import numpy as np

from bubbles import draw_bubble, render_frame
from canvas import FONT_BOLD, Canvas, rgb

MENU_BG = (192, 192, 192)  # the classic button-face grey behind toolbar pictures


def _speaker(cv, ox):
    body = [(ox + 2, 6), (ox + 5, 6), (ox + 9, 2.5), (ox + 9, 13.5), (ox + 5, 10), (ox + 2, 10)]
    cv.paint(cv.grow(cv.polygon(body), 0.7), (16, 18, 28))
    cv.paint(cv.polygon(body), (58, 64, 84))
    cv.paint(cv.polygon([(ox + 2.5, 6.5), (ox + 5, 6.5), (ox + 8.5, 3.5), (ox + 8.5, 6.5)]), (150, 158, 182))


def menu_bar():
    """48 x 16: sound on, sound off, rules."""
    cv = Canvas(48, 16, MENU_BG)
    _speaker(cv, 0)
    for r in (3.5, 6.0):
        arc = [(9 + r * math.cos(a), 8 + r * math.sin(a)) for a in np.linspace(-0.9, 0.9, 10)]
        cv.paint(cv.line(arc, 1.3), (20, 70, 200))
    _speaker(cv, 16)
    ring = np.clip(cv.circle(27, 10, 5.6) - cv.circle(27, 10, 4.0), 0, 1)
    slash = cv.line([(27 - 3.4, 6.6), (27 + 3.4, 13.4)], 1.6) * cv.circle(27, 10, 5.0)
    cv.paint(cv.grow(np.maximum(ring, slash), 0.5), (255, 255, 255))
    cv.paint(np.maximum(ring, slash), (220, 16, 24))
    cv.paint(cv.circle(40, 8, 7.5), (10, 30, 110))
    cv.paint(cv.circle(40, 8, 6.6), (40, 100, 230))
    cv.paint(cv.ellipse(38, 5, 4, 2.2), (255, 255, 255), 0.35)
    cv.paint(cv.text(40.2, 8.4, "?", 11.5, FONT_BOLD, anchor="mm"), (255, 255, 255))
    return cv.down()


def bomb_picture():
    """24 x 24: the bomb bubble on black, as the board shows it."""
    return render_frame("bomb", 0)


BOARD_PIECE = [["green", "blue", "yellow"], ["blue", "red", "magenta"], ["yellow", "blue", "red"]]


def board_piece():
    """72 x 72: three by three bubbles; the left one of the middle row is selected."""
    out = np.zeros((72, 72, 3), np.float32)
    for row, names in enumerate(BOARD_PIECE):
        for col, name in enumerate(names):
            out[row * 24:row * 24 + 24, col * 24:col * 24 + 24] = render_frame(name, 0)
    y0, y1 = 24, 47
    out[y0, 0:24] = out[y1, 0:24] = (255, 255, 0)
    out[y0:y1 + 1, 0] = out[y0:y1 + 1, 23] = (255, 255, 0)
    return out


# The desktop's icon sizes; 16 and 32 also make up icon 108 of the program's resources.
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICON_EDGE = (16, 20, 52)  # the backdrop the icon is drawn on; its transparent part


def icon_parts(size):
    """(x, y, radius, style) of the icon's bubbles in pixels: one bubble below 32 pixels (companions would be
    smudges), from 32 pixels up a big one with two small companions, laid out on a 32-pixel grid."""
    if size < 32:
        k = size / 16
        return [(8 * k, 8 * k, 7.0 * k, "blue")]
    k = size / 32
    return [(24.0 * k, 7.5 * k, 6.8 * k, "green"), (7.5 * k, 24.0 * k, 6.8 * k, "red"),
            (15.5 * k, 15.5 * k, 12.5 * k, "blue")]


def maskable_icon(size):
    """The icon in the middle of an opaque size x size backdrop (the icon's own), small enough (68 %) that its
    outermost bubble stays inside the circle of 40 % radius that every launcher's mask keeps."""
    inner = round(size * 0.68)
    picture, alpha = icon(inner)
    out = np.empty((size, size, 3), np.float32)
    out[:] = rgb(ICON_EDGE)
    at = (size - inner) // 2
    a = np.clip(alpha, 0.0, 1.0)[..., None]
    out[at:at + inner, at:at + inner] = picture * a + out[at:at + inner, at:at + inner] * (1.0 - a)
    return out


def icon(size):
    """The program icon drawn at size x size (never scaled from another size). Returns (rgb, coverage)."""
    cv = Canvas(size, size, ICON_EDGE)
    cover = np.zeros_like(cv.x)
    k = max(1.0, size / 32)  # outlines grow with the large sizes only, so 16 and 32 keep their one-pixel rims
    for x, y, r, style in icon_parts(size):
        # only the big bubble carries its symbol: the companions' would be cut by it
        draw_bubble(cv, x, y, r, r, style, outline=k, symbol=size >= 32 and r / k > 10, symbol_edge=0.9 * k)
        cover = np.maximum(cover, cv.circle(x, y, r))
    return cv.down(), cv.down_mask(cover)
