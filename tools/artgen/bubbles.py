"""Glossy cartoon bubbles with a symbol per colour, and the 20-frame pop strips built from them."""

import math

import numpy as np

from canvas import Canvas, mix, rgb

# Each colour carries its own symbol so the board reads without colour vision.
STYLES = {
    "red":     dict(base=(222, 34, 44),  symbol="heart",   sym=(255, 250, 250), edge=(110, 6, 14)),
    "green":   dict(base=(46, 178, 52),  symbol="leaf",    sym=(250, 255, 240), edge=(12, 80, 16)),
    "blue":    dict(base=(44, 96, 232),  symbol="drop",    sym=(245, 250, 255), edge=(10, 30, 110)),
    "yellow":  dict(base=(250, 206, 26), symbol="star",    sym=(186, 70, 0),    edge=(104, 40, 0),
                    shadow=(214, 148, 0)),
    "magenta": dict(base=(206, 44, 200), symbol="diamond", sym=(255, 246, 255), edge=(96, 8, 92)),
    "black":   dict(base=(62, 64, 74),   symbol=None,      rim=(178, 182, 196)),
    "bomb":    dict(base=(220, 28, 32),  symbol="checks"),
}

STRIP_ORDER = ["red", "green", "blue", "yellow", "magenta", "black", "bomb"]

LIGHT = np.array([-0.45, -0.68, 0.58], np.float32)
LIGHT /= np.linalg.norm(LIGHT)


# ---- symbol outlines in unit coordinates (about -1..1, y down) -------------
def _heart():
    pts = []
    for i in range(64):
        t = 2 * math.pi * i / 64
        x = 16 * math.sin(t) ** 3
        y = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        pts.append((x / 16.5, (y + 2.5) / 15.5))
    return pts


def _leaf_axis(x, y):
    a = math.radians(40)  # tip to the upper right
    return (x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a))


def _leaf():
    # pointed tip, round base, and a short stalk: reads as a leaf, not a seed
    right, left = [], []
    n = 24
    for i in range(n + 1):
        s = i / n
        y = -1.0 + 1.78 * s
        w = 0.58 * math.sin(math.pi * s) ** 0.7 * (0.55 + 0.6 * s)
        right.append(_leaf_axis(w, y))
        left.append(_leaf_axis(-w, y))
    stalk = [_leaf_axis(0.09, 0.74), _leaf_axis(0.09, 1.05), _leaf_axis(-0.09, 1.05), _leaf_axis(-0.09, 0.74)]
    return right + stalk + left[::-1]


def _leaf_vein():
    return [_leaf_axis(0.0, 0.8), _leaf_axis(0.0, -0.6)]


def _drop():
    c, r, apex = 0.30, 0.64, -1.0
    d = c - apex
    th = math.acos(r / d)  # angle of the tangent points, measured from straight up
    pts = [(0.0, apex)]
    n = 40
    for i in range(n + 1):
        ang = th + (2 * math.pi - 2 * th) * i / n  # sweep round the bottom
        pts.append((r * math.sin(ang), c - r * math.cos(ang)))
    return pts


def _star():
    pts = []
    for i in range(10):
        a = -math.pi / 2 + math.pi * i / 5
        r = 1.0 if i % 2 == 0 else 0.46
        pts.append((r * math.cos(a), r * math.sin(a) + 0.08))
    return pts


def _diamond():
    return [(-0.48, -0.72), (0.48, -0.72), (0.92, -0.22), (0.0, 0.92), (-0.92, -0.22)]


SYMBOLS = {"heart": _heart, "leaf": _leaf, "drop": _drop, "star": _star, "diamond": _diamond}


def _symbol_scale(name):
    return {"heart": 0.56, "leaf": 0.64, "drop": 0.58, "star": 0.64, "diamond": 0.56}[name]


# ---- shading ----------------------------------------------------------------
def _sphere(cv, cx, cy, rx, ry):
    u = (cv.x - cx) / rx
    v = (cv.y - cy) / ry
    r2 = u * u + v * v
    z = np.sqrt(np.clip(1.0 - r2, 0.0, 1.0))
    diff = np.clip(u * LIGHT[0] + v * LIGHT[1] + z * LIGHT[2], 0.0, 1.0)
    return u, v, r2, z, diff


def _shade(base, diff, r2, u, v, shadow=None):
    base = rgb(base)
    dark = rgb(shadow) if shadow is not None else base * 0.42
    lit = mix(base, (255, 255, 255), 0.22)
    t = np.clip(diff, 0, 1)[..., None]
    col = dark * (1 - t) + lit * t
    # a soft bounce light on the lower right keeps the ball round on black
    bounce = np.clip(1.0 - np.hypot(u - 0.42, v - 0.52) / 0.55, 0, 1) * np.clip((r2 - 0.35) * 3, 0, 1)
    col = col + (base * 0.35 + 25.0) * bounce[..., None] * 0.7
    return col


def _checks(u, v, z):
    # red and white squares wrapped round the ball, turned a little so it reads as round
    a = math.radians(-22)
    uu = u * math.cos(a) - v * math.sin(a)
    vv = u * math.sin(a) + v * math.cos(a)
    lon = np.arctan2(uu, np.maximum(z, 1e-3))
    lat = np.arcsin(np.clip(vv, -1, 1))
    q = math.pi / 4.2
    k = (np.floor(lon / q + 0.5) + np.floor(lat / q + 0.5)) % 2
    return k


def draw_bubble(cv, cx, cy, rx, ry, style, alpha=1.0, symbol=True, outline=1.0, gloss=(-0.38, -0.46, 0.34, 0.19),
                glint=True, symbol_edge=0.9):
    """A glossy ball whose outer edge is the ellipse (cx, cy, rx, ry); symbol_edge is the width of the dark
    edge round the symbol, in pixels."""
    st = STYLES[style] if isinstance(style, str) else style
    base = st["base"]
    rim = st.get("rim")
    if rim is not None:
        edge_col = rim
    elif st.get("shadow") is not None:
        edge_col = tuple(rgb(st["shadow"]) * 0.5)
    else:
        edge_col = tuple(rgb(base) * 0.30)
    cv.paint(cv.ellipse(cx, cy, rx, ry), edge_col, alpha)
    irx, iry = max(rx - outline, 0.5), max(ry - outline, 0.5)
    body = cv.ellipse(cx, cy, irx, iry)
    u, v, r2, z, diff = _sphere(cv, cx, cy, irx, iry)
    if st.get("symbol") == "checks":
        k = _checks(u, v, z)[..., None]
        col = _shade(base, diff, r2, u, v) * (1 - k) + _shade((238, 236, 232), diff, r2, u, v) * k
    else:
        col = _shade(base, diff, r2, u, v, st.get("shadow"))
    if rim is not None:
        # black bubble: a light rim just inside the edge
        ring = np.clip((np.sqrt(r2) - 0.80) / 0.2, 0, 1) ** 2
        col = col * (1 - ring[..., None] * 0.55) + rgb(rim) * ring[..., None] * 0.55
    cv.paint(body, col, alpha)
    # specular highlight: a crisp white oval upper left, plus a small glint lower right
    gx, gy, gw, gh = gloss
    hx, hy = cx + gx * irx, cy + gy * iry
    dx, dy = cv.x - hx, cv.y - hy
    a = math.radians(-38)
    ru = (dx * math.cos(a) + dy * math.sin(a)) / (gw * irx)
    rv = (-dx * math.sin(a) + dy * math.cos(a)) / (gh * iry)
    spec = np.clip((1.0 - np.sqrt(ru * ru + rv * rv)) * 3.0, 0, 1)
    cv.paint(spec * body, (255, 255, 255), alpha * 0.92)
    if glint:
        spot = cv.circle(cx + 0.52 * irx, cy + 0.50 * iry, 0.09 * min(irx, iry) + 0.35)
        cv.paint(spot * body, (255, 255, 255), alpha * 0.55)
    name = st.get("symbol")
    if symbol and name in SYMBOLS:
        k = _symbol_scale(name)
        oy = 0.10
        pts = [(cx + px * k * irx, cy + (py * k + oy) * iry) for px, py in SYMBOLS[name]()]
        m = cv.polygon(pts)
        cv.paint(cv.grow(m, symbol_edge) * body, st["edge"], alpha * 0.95)
        cv.paint(m * body, st["sym"], alpha)
        if name == "leaf":
            vein = [(cx + px * k * irx, cy + (py * k + oy) * iry) for px, py in _leaf_vein()]
            cv.paint(cv.line(vein, 0.75) * m, mix(st["base"], (0, 0, 0), 0.15), alpha)


# ---- pop strip ----------------------------------------------------------------
FRAMES = 20
CELL = 24


def frame_shape(f):
    """Geometry of frame f: ball ellipse, its opacity, and the burst droplets.

    The game cuts f // 2 rows off the top of frame f while popping, so nothing may be drawn above that line.
    """
    top_cut = f // 2
    if f <= 11:
        t = f / 11.0
        ry = 11.0 * (1.0 - 0.48 * t)
        rx = 11.0 + 0.9 * t
        return dict(rx=rx, ry=ry, cy=23.0 - ry, alpha=1.0, drops=[], flash=0.0, cut=top_cut)
    t = (f - 11) / 8.0  # 0..1 over the burst
    ry = 5.72 * (1.0 - 0.75 * t)
    rx = 11.9 * (1.0 - 0.45 * t)
    drops = []
    for i in range(6):
        ang = math.radians(-160 + i * 28)
        dist = 4.0 + 9.0 * t
        dx = math.cos(ang) * dist
        dy = math.sin(ang) * dist * 0.55
        drops.append((12 + dx, max(18.5 + dy, top_cut + 2.2), 1.6 * (1 - 0.6 * t)))
    flash = max(0.0, 1.0 - (f - 12) / 3.0) if f >= 12 else 0.0
    return dict(rx=rx, ry=ry, cy=23.0 - ry, alpha=1.0 - 0.85 * t, drops=drops, flash=flash, cut=top_cut)


def render_frame(style, f):
    cv = Canvas(CELL, CELL)
    g = frame_shape(f)
    base = STYLES[style]["base"]
    if g["flash"] > 0:
        ring = cv.ellipse(12, g["cy"], g["rx"] + 0.5, g["ry"] + 1.5) - cv.ellipse(12, g["cy"], g["rx"] - 1.0, g["ry"])
        cv.paint(np.clip(ring, 0, 1), mix(base, (255, 255, 255), 0.7), g["flash"] * 0.8)
    draw_bubble(cv, 12, g["cy"], g["rx"], g["ry"], style, alpha=g["alpha"])
    for x, y, r in g["drops"]:
        cv.paint(cv.circle(x, y, r), mix(base, (255, 255, 255), 0.25))
        cv.paint(cv.circle(x - r * 0.3, y - r * 0.3, r * 0.35), (255, 255, 255), 0.8)
    arr = cv.down()
    arr[: g["cut"], :, :] = 0  # those rows are never shown while popping
    return arr


def render_strip(style):
    return np.concatenate([render_frame(style, f) for f in range(FRAMES)], axis=0)


def render_ball(style, size, bg=(0, 0, 0)):
    """A resting ball filling a size x size square (icons, board pieces)."""
    cv = Canvas(size, size, bg)
    r = size / 2.0 - size / 24.0
    draw_bubble(cv, size / 2.0, size / 2.0, r, r, style, outline=max(1.0, size / 24.0))
    return cv.down()
