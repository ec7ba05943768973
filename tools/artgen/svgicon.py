"""The program icon as scalable vector art: the bubbles of the 32-pixel icon, shaded with gradients."""

from bubbles import STYLES, SYMBOLS, _symbol_scale
from canvas import mix, rgb
from uiart import icon_parts


def _hex(c):
    r, g, b = (int(round(min(max(v, 0.0), 255.0))) for v in rgb(c))
    return f"#{r:02x}{g:02x}{b:02x}"


def _num(v):
    return f"{v:.3f}".rstrip("0").rstrip(".")


def _bubble(i, x, y, r, style, symbol):
    st = STYLES[style]
    base = st["base"]
    ir = r - 1.0  # the dark rim is one unit wide, as at 32 pixels
    lit, dark = mix(base, (255, 255, 255), 0.22), rgb(base) * 0.42
    defs = [
        f'<radialGradient id="body{i}" cx="{_num(x)}" cy="{_num(y)}" r="{_num(ir)}" '
        f'fx="{_num(x - 0.45 * ir)}" fy="{_num(y - 0.6 * ir)}" gradientUnits="userSpaceOnUse">'
        f'<stop offset="0" stop-color="{_hex(lit)}"/><stop offset="1" stop-color="{_hex(dark)}"/></radialGradient>',
        f'<radialGradient id="bounce{i}" cx="{_num(x + 0.42 * ir)}" cy="{_num(y + 0.52 * ir)}" r="{_num(0.55 * ir)}" '
        f'gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="{_hex(rgb(base) * 0.35 + 25)}" '
        f'stop-opacity="0.7"/><stop offset="1" stop-color="{_hex(base)}" stop-opacity="0"/></radialGradient>',
        f'<radialGradient id="gloss{i}"><stop offset="0.6" stop-color="#fff" stop-opacity="0.92"/>'
        f'<stop offset="1" stop-color="#fff" stop-opacity="0"/></radialGradient>',
    ]
    hx, hy = x - 0.38 * ir, y - 0.46 * ir
    body = [
        f'<circle cx="{_num(x)}" cy="{_num(y)}" r="{_num(r)}" fill="{_hex(rgb(base) * 0.30)}"/>',
        f'<circle cx="{_num(x)}" cy="{_num(y)}" r="{_num(ir)}" fill="url(#body{i})"/>',
        f'<circle cx="{_num(x)}" cy="{_num(y)}" r="{_num(ir)}" fill="url(#bounce{i})"/>',
        f'<ellipse cx="0" cy="0" rx="{_num(0.34 * ir)}" ry="{_num(0.19 * ir)}" fill="url(#gloss{i})" '
        f'transform="translate({_num(hx)} {_num(hy)}) rotate(-38)"/>',
        f'<circle cx="{_num(x + 0.52 * ir)}" cy="{_num(y + 0.50 * ir)}" r="{_num(0.09 * ir + 0.35)}" '
        f'fill="#fff" fill-opacity="0.55"/>',
    ]
    name = st.get("symbol")
    if symbol and name in SYMBOLS:
        k, oy = _symbol_scale(name), 0.10
        pts = " ".join(f"{_num(x + px * k * ir)},{_num(y + (py * k + oy) * ir)}" for px, py in SYMBOLS[name]())
        body.append(f'<polygon points="{pts}" fill="{_hex(st["sym"])}" stroke="{_hex(st["edge"])}" '
                    f'stroke-width="1.2" stroke-linejoin="round" paint-order="stroke"/>')
    return defs, body


def icon_svg():
    """The icon as an SVG document (text), on a 32-unit grid like the 32-pixel icon."""
    defs, shapes = [], []
    for i, (x, y, r, style) in enumerate(icon_parts(32)):
        d, b = _bubble(i, x, y, r, style, symbol=r > 10)
        defs += d
        shapes += b
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 32 32">',
             "<title>Quorble</title>", "<defs>", *defs, "</defs>", *shapes, "</svg>", ""]
    return "\n".join(lines)
