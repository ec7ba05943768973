"""The full 240 x 268 screens (title, level pictures, game over, score tables) and the score bar."""

import math

import numpy as np

from bubbles import STYLES, SYMBOLS, draw_bubble
from canvas import FONT_BOLD, Canvas, mix, rgb
from glyphs import BIG_BASELINE, big_text
from scenery import NAVY_OUTLINE, backdrop, blush, brow, eye, face_ball, glossy_text, happy_eye

W, H = 240, 268
LOGO_FILLS = [STYLES[c]["base"] for c in ("red", "green", "blue", "yellow", "magenta")]

# Title buttons: the areas the game tests for taps, and the colour of each.
BUTTONS = {
    "classic": dict(area=(8, 202, 120, 268), label="Classic", base=(40, 110, 236)),
    "extreme": dict(area=(122, 202, 234, 268), label="Extreme", base=(36, 170, 48)),
}


# ---- title ------------------------------------------------------------------
HEAP = [  # x, y, radius, style, face
    (44, 178, 21, "blue", False), (86, 182, 18, "yellow", True), (124, 176, 22, "red", False),
    (165, 181, 19, "green", False), (203, 176, 21, "magenta", True),
    (24, 188, 11, "bomb", False), (224, 190, 10, "black", False),
    (64, 146, 18, "green", False), (104, 146, 19, "magenta", False), (145, 142, 20, "blue", True),
    (184, 148, 17, "red", False),
    (84, 114, 16, "red", True), (123, 110, 17, "yellow", False), (162, 115, 15, "magenta", False),
    (104, 84, 13, "blue", False), (141, 84, 13, "green", False),
]


def _cartoon_eyes(cv, x, y, r):
    s = r / 20.0
    for dx in (-6.5, 6.5):
        eye(cv, x + dx * s, y - 3 * s, 3.6 * s, 4.8 * s, look=(0.15, 0.25), pupil=0.62)
    pts = [(x - 5 * s + 10 * s * t, y + 5.5 * s + 3.0 * s * math.sin(math.pi * t)) for t in np.linspace(0, 1, 10)]
    cv.paint(cv.line(pts, 1.6 * s), NAVY_OUTLINE)


def _button(cv, name, pressed):
    b = BUTTONS[name]
    x0, y0, x1, y1 = b["area"]
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2 + 1
    # kept a few pixels inside the area so the pressed picture meets the title without a seam
    rx, ry = (x1 - x0) / 2 - 5, (y1 - y0) / 2 - 6
    base = rgb(b["base"])
    if not pressed:
        cv.paint(cv.blur(cv.ellipse(cx + 1, cy + 2, rx, ry), 0.9), (0, 0, 16), 0.6)
    else:
        cv.paint(cv.blur(cv.ellipse(cx, cy, rx + 1.4, ry + 1.4), 0.7), (255, 230, 90), 0.95)
    cv.paint(cv.ellipse(cx, cy, rx, ry), NAVY_OUTLINE)
    body = cv.ellipse(cx, cy, rx - 1.5, ry - 1.5)
    v = np.clip((cv.y - (cy - ry)) / (2 * ry), 0, 1)[..., None]
    if pressed:
        col = mix(base, (0, 0, 0), 0.45) * (1 - v) + mix(base, (255, 255, 255), 0.05) * v
    else:
        col = mix(base, (255, 255, 255), 0.35) * (1 - v) + mix(base, (0, 0, 0), 0.35) * v
    cv.paint(body, col)
    rim = np.clip(body - cv.ellipse(cx, cy, rx - 3.2, ry - 3.2), 0, 1)
    cv.paint(rim, (255, 255, 255) if not pressed else (255, 236, 120), 0.45)
    if not pressed:
        gloss = cv.ellipse(cx, cy - ry * 0.42, rx * 0.78, ry * 0.42)
        cv.paint(gloss * np.clip((cy - cv.y) / ry + 0.1, 0, 1), (255, 255, 255), 0.55)
    dy = 2.0 if pressed else 0.0
    glossy_text(cv, cx, cy + 6.5 + dy, b["label"], 17, [(255, 236, 80) if pressed else (255, 255, 255)],
                outline=NAVY_OUTLINE, dark=NAVY_OUTLINE, stroke=(1.6, 1.6), shadow=not pressed)


def title(pressed=None):
    """The title screen; pressed names a button drawn pushed in (for the pressed-button pictures)."""
    cv = Canvas(W, H)
    backdrop(cv, seed=147, glow=(120, 110))
    # the heap stands on a soft shadow
    cv.paint(cv.blur(cv.ellipse(122, 198, 112, 7), 3), (0, 0, 10), 0.55)
    for x, y, r, style, face in HEAP:
        draw_bubble(cv, x, y, r, r, style, outline=max(1.2, r / 14), symbol=not face)
        if face:
            _cartoon_eyes(cv, x, y, r)
    glossy_text(cv, 120, 56, "Quorble", 46, LOGO_FILLS, spacing=-1.0, stroke=(2.5, 5.0))
    for name in BUTTONS:
        _button(cv, name, pressed == name)
    return cv.down()


# ---- level pictures -----------------------------------------------------------------
# Mouth areas (x, y, w, h): the second mouth bitmap replaces exactly this part of the picture.
LEVEL_FACES = [
    dict(style="green", area=(100, 110, 46, 32)),
    dict(style="magenta", area=(101, 112, 37, 32)),
    dict(style="yellow", area=(100, 105, 41, 20)),
]
LIP_RED = (214, 20, 44)
LIP_DARK = (110, 6, 24)


def _lips(cv, cx, cy, w, h, open_h):
    """Red lips: closed (open_h 0) or parted around a dark mouth with a tongue."""
    cv.paint(cv.ellipse(cx, cy, w / 2 + 1.2, h / 2 + 1.2), LIP_DARK)
    lips = cv.ellipse(cx, cy, w / 2, h / 2)
    v = np.clip((cv.y - (cy - h / 2)) / h, 0, 1)[..., None]
    cv.paint(lips, mix(LIP_RED, (255, 120, 130), 0.25) * (1 - v) + mix(LIP_RED, (0, 0, 0), 0.25) * v)
    if open_h > 0:
        hole = cv.ellipse(cx, cy + 0.5, w / 2 - 4.2, open_h / 2)
        cv.paint(hole, (58, 6, 18))
        cv.paint(hole * cv.ellipse(cx, cy + open_h / 2, w / 3.2, open_h / 3), (236, 96, 120))
    else:
        seam = [(cx - w / 2 + 2 + (w - 4) * t, cy + 1.5 * math.sin(math.pi * t) - 0.5) for t in np.linspace(0, 1, 12)]
        cv.paint(cv.line(seam, 1.1), LIP_DARK)
    cv.paint(cv.ellipse(cx - w * 0.18, cy - h * 0.3, w * 0.12, h * 0.08), (255, 255, 255), 0.55)


def _smile(cv, cx, cy, w, open_mouth):
    if not open_mouth:
        pts = [(cx - w / 2 + w * t, cy - 2 + 6 * math.sin(math.pi * t)) for t in np.linspace(0, 1, 16)]
        cv.paint(cv.line(pts, 2.6), (90, 34, 10))
        return
    top = cy - 6
    mouth = cv.polygon([(cx - w / 2 + w * t, top + 13 * math.sin(math.pi * t) ** 0.8) for t in np.linspace(0, 1, 24)])
    cv.paint(cv.grow(mouth, 1.2), (90, 34, 10))
    cv.paint(mouth, (70, 10, 20))
    cv.paint(mouth * cv.rect(cx - w / 2, top, cx + w / 2, top + 3.5), (255, 255, 255))
    cv.paint(mouth * cv.ellipse(cx, top + 13, w * 0.26, 5), (236, 96, 120))


def level_picture(k, second_mouth=False):
    f = LEVEL_FACES[k]
    ax, ay, aw, ah = f["area"]
    mx, my = ax + aw / 2, ay + ah / 2
    cv = Canvas(W, H)
    cx, cy, r = mx, 94, 82
    # a faint glow behind the face so it stands out of the black
    cv.paint(cv.blur(cv.circle(cx, cy, r + 4), 6), mix(STYLES[f["style"]]["base"], (0, 0, 0), 0.5), 0.6)
    face_ball(cv, cx, cy, r, f["style"])
    ex = 28
    if k == 0:
        for s in (-1, 1):
            eye(cv, cx + s * ex, cy - 24, 13, 17, look=(0.1 * s, 0.1), pupil=0.5)
            brow(cv, cx + s * (ex - 12), cy - 46, cx + s * (ex + 12), cy - 44, 5, 3.4)
        blush(cv, cx - 50, cy + 8, 12)
        blush(cv, cx + 50, cy + 8, 12)
        _lips(cv, mx, my, 40, 22 if second_mouth else 16, 14 if second_mouth else 0)
    elif k == 1:
        for s in (-1, 1):
            eye(cv, cx + s * ex, cy - 22, 12, 16, look=(-0.1 * s, -0.05), pupil=0.55)
            for j in range(3):  # lashes
                a = math.radians(-70 - 25 * j if s < 0 else -110 + 25 * j)
                x0, y0 = cx + s * ex + 11 * math.cos(a), cy - 22 + 15 * math.sin(a)
                cv.paint(cv.line([(x0, y0), (x0 + 5 * math.cos(a), y0 + 5 * math.sin(a))], 2.0), NAVY_OUTLINE)
        blush(cv, cx - 48, cy + 10, 12)
        blush(cv, cx + 48, cy + 10, 12)
        if second_mouth:
            _lips(cv, mx, my, 26, 26, 16)
        else:
            _lips(cv, mx, my + 1, 20, 15, 0)
    else:
        for s in (-1, 1):
            happy_eye(cv, cx + s * ex, cy - 20, 11, 3.6)
        blush(cv, cx - 46, cy + 2, 12)
        blush(cv, cx + 46, cy + 2, 12)
        _smile(cv, mx, my, 35, second_mouth)
    big_text(cv, 144, 187 + BIG_BASELINE, "Level", anchor="rs")
    return cv.down()


# ---- game over --------------------------------------------------------------------------
GAME_OVER_KEY = (255, 0, 254)


def game_over():
    """Returns (colour, coverage): colour is drawn over an outline-coloured ground so edges never tint towards
    the magenta key; coverage says which pixels belong to the picture."""
    cv = Canvas(W, H, NAVY_OUTLINE)
    cover = np.zeros_like(cv.x)
    cx, cy, r = 120, 96, 50
    for a in range(8):  # shock lines
        ang = math.radians(-160 + a * 20) if a < 4 else math.radians(-20 - (a - 4) * 20)
        p0 = (cx + (r + 8) * math.cos(ang), cy + (r + 8) * math.sin(ang))
        p1 = (cx + (r + 20) * math.cos(ang), cy + (r + 20) * math.sin(ang))
        m = cv.line([p0, p1], 4.0)
        cover = np.maximum(cover, m)
        cv.paint(cv.line([p0, p1], 2.0), (255, 240, 120))
    cover = np.maximum(cover, cv.circle(cx, cy, r + 1.5))
    face_ball(cv, cx, cy, r, "blue")
    for s in (-1, 1):
        eye(cv, cx + s * 17, cy - 14, 11, 13, look=(0, 0), pupil=0.28)
        brow(cv, cx + s * 9, cy - 36, cx + s * 27, cy - 40, 6, 3.0)
    cv.paint(cv.ellipse(cx, cy + 22, 8.5, 11), NAVY_OUTLINE)
    cv.paint(cv.ellipse(cx, cy + 22, 6.5, 9), (60, 8, 24))
    cv.paint(cv.ellipse(cx, cy + 26, 4.5, 3.5), (232, 100, 130))
    # a sweat drop
    drop = cv.polygon([(cx + 44 + px * 6, cy - 28 + py * 9) for px, py in SYMBOLS["drop"]()])
    cover = np.maximum(cover, cv.grow(drop, 1.5))
    cv.paint(cv.grow(drop, 1.5), NAVY_OUTLINE)
    cv.paint(drop, (170, 220, 255))
    cv.paint(drop * cv.circle(cx + 42.5, cy - 22, 1.6), (255, 255, 255))
    # the words
    words = np.max(cv.letters(120, 198, "Game Over", 35, FONT_BOLD, "m", -0.5, 4.5), axis=0)
    cover = np.maximum(cover, words)
    glossy_text(cv, 120, 198, "Game Over", 35, [(255, 176, 0)], spacing=-0.5, stroke=(2.0, 4.5), shadow=False)
    return cv.down(), cv.down_mask(cover)


def game_over_keyed():
    col, cov = game_over()
    out = np.where((cov >= 0.5)[..., None], col, rgb(GAME_OVER_KEY))
    return out


# ---- score tables ----------------------------------------------------------------------
PANEL = (6, 80, 234, 260)
ROW_TOP, ROW_H = 84, 17


def score_table(style, word):
    cv = Canvas(W, H)
    backdrop(cv, seed=169 if style == "green" else 173, glow=(120, 20))
    # heading bubbles around the word
    for x, y, r in ((22, 30, 15), (46, 14, 8), (218, 30, 15), (194, 14, 8), (200, 52, 7), (40, 52, 7)):
        draw_bubble(cv, x, y, r, r, style, outline=max(1.2, r / 14))
    base = STYLES[style]["base"]
    glossy_text(cv, 120, 40, word, 30, [base], stroke=(2.0, 4.0))
    glossy_text(cv, 120, 68, "High Scores", 17, [(255, 190, 0)], stroke=(1.5, 3.0))
    x0, y0, x1, y1 = PANEL
    cv.paint(cv.blur(cv.round_rect(x0 + 2, y0 + 3, x1 + 2, y1 + 3, 8), 1.5), (0, 0, 10), 0.6)
    cv.paint(cv.round_rect(x0, y0, x1, y1, 8), (120, 150, 230))
    cv.paint(cv.round_rect(x0 + 1.5, y0 + 1.5, x1 - 1.5, y1 - 1.5, 6.5), (14, 24, 78))
    for i in range(10):
        if i % 2 == 0:
            cv.paint(cv.rect(x0 + 3, ROW_TOP + ROW_H * i, x1 - 3, ROW_TOP + ROW_H * (i + 1)), (24, 38, 104))
    for i, medal in enumerate(((255, 204, 40), (200, 208, 220), (214, 128, 60))):
        y = ROW_TOP + ROW_H * i + 8.5
        cv.paint(cv.circle(47.5, y, 5.0), NAVY_OUTLINE)
        cv.paint(cv.circle(47.5, y, 4.0), medal)
        cv.paint(cv.circle(46.3, y - 1.3, 1.4), (255, 255, 255), 0.8)
    return cv.down()


# ---- score bar ------------------------------------------------------------------------------
TROUGH = (3, 7, 185, 21)


def score_bar(full):
    cv = Canvas(240, 28)
    v = np.clip(cv.y / 28, 0, 1)[..., None]
    cv.img = rgb((70, 84, 124)) * (1 - v) + rgb((22, 28, 54)) * v
    cv.paint(cv.rect(0, 0, 240, 1), (150, 170, 220))
    cv.paint(cv.rect(0, 27, 240, 28), (6, 8, 20))
    x0, y0, x1, y1 = TROUGH
    cv.paint(cv.round_rect(x0 - 1, y0 - 1, x1 + 1, y1 + 1, 7), (12, 14, 30))
    inner = cv.round_rect(x0, y0, x1, y1, 6)
    tv = np.clip((cv.y - y0) / (y1 - y0), 0, 1)[..., None]
    if full:
        g = STYLES["green"]["base"]
        col = mix(g, (255, 255, 255), 0.45) * (1 - tv) ** 2 + mix(g, (0, 0, 0), 0.3) * (1 - (1 - tv) ** 2)
    else:
        col = rgb((78, 92, 122)) * (1 - tv) + rgb((118, 134, 164)) * tv
    cv.paint(inner, col)
    cv.paint(inner * cv.round_rect(x0 + 3, y0 + 1.5, x1 - 3, y0 + 5, 2), (255, 255, 255), 0.45 if full else 0.18)
    # the score panel: plain, with a bevel, behind digits on rows 8 to 17
    cv.paint(cv.rect(187, 0, 240, 28), (40, 50, 82))
    cv.paint(cv.round_rect(189, 4, 239, 24, 3), (10, 12, 28))
    cv.paint(cv.round_rect(190, 5, 238.5, 23.5, 2.5), (28, 34, 62))
    return cv.down()
