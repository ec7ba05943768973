#!/usr/bin/python3
"""Draws every picture and synthesises every sound cue of Quorble into res/, the desktop's icons into
desktop/icons/ and the page's larger ones into web/icons/ (run: /usr/bin/python3 artgen.py)."""

import argparse
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import bubbles  # noqa: E402
import fileformats as ff  # noqa: E402
import glyphs  # noqa: E402
import screens  # noqa: E402
import sounds  # noqa: E402
import svgicon  # noqa: E402
import uiart  # noqa: E402

BLACK = (0, 0, 0)


def _write(path, writer):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    writer(path)
    print("wrote", os.path.relpath(path))


def _patch_from_render(first, second, decoded, area):
    """The part of `second` inside area, taking the decoded picture's own pixels wherever the two renders
    agree, so the patch meets the stored picture without a seam."""
    x, y, w, h = area
    a = first[y:y + h, x:x + w]
    b = second[y:y + h, x:x + w]
    d = decoded[y:y + h, x:x + w]
    same = np.all(np.abs(np.round(a) - np.round(b)) < 1, axis=2, keepdims=True)
    return np.where(same, d, b)


def images(res):
    img = os.path.join(res, "images")
    for i, style in enumerate(bubbles.STRIP_ORDER):
        strip = bubbles.render_strip(style)
        _write(os.path.join(img, f"strip-{style}.gif"), lambda p, s=strip: ff.save_gif(s, p, keep=(BLACK,)))
    _write(os.path.join(img, "big-digits.gif"), lambda p: ff.save_gif(glyphs.big_digits(), p, keep=(BLACK,)))
    _write(os.path.join(img, "score-bar-empty.jpg"), lambda p: ff.save_jpeg(screens.score_bar(False), p))
    _write(os.path.join(img, "score-bar-full.jpg"), lambda p: ff.save_jpeg(screens.score_bar(True), p))
    _write(os.path.join(img, "game-over.gif"),
           lambda p: ff.save_gif(screens.game_over_keyed(), p, keep=(screens.GAME_OVER_KEY,)))
    _write(os.path.join(img, "scores-extreme.gif"),
           lambda p: ff.save_gif(screens.score_table("green", "Extreme"), p))
    _write(os.path.join(img, "scores-classic.gif"),
           lambda p: ff.save_gif(screens.score_table("blue", "Classic"), p))

    # title and its two pressed buttons, cut from renders of the title with that button pushed in
    title_path = os.path.join(img, "title.jpg")
    plain = screens.title()
    _write(title_path, lambda p: ff.save_jpeg(plain, p))
    stored = ff.decode(title_path)
    for name, fname in (("classic", "title-classic-down.jpg"), ("extreme", "title-extreme-down.jpg")):
        x0, y0, x1, y1 = screens.BUTTONS[name]["area"]
        patch = _patch_from_render(plain, screens.title(pressed=name), stored, (x0, y0, x1 - x0, y1 - y0))
        _write(os.path.join(img, fname), lambda p, q=patch: ff.save_jpeg(q, p))

    # level pictures and their second mouths
    bmp = os.path.join(res, "bitmaps")
    for k in range(3):
        first = screens.level_picture(k)
        path = os.path.join(img, f"level-{k + 1}.jpg")
        _write(path, lambda p, a=first: ff.save_jpeg(a, p))
        mouth = _patch_from_render(first, screens.level_picture(k, True), ff.decode(path),
                                   screens.LEVEL_FACES[k]["area"])
        _write(os.path.join(bmp, f"mouth-{k + 1}.bmp"), lambda p, m=mouth: ff.save_bmp(m, p, 24))


def bitmaps(res):
    bmp = os.path.join(res, "bitmaps")
    _write(os.path.join(bmp, "small-digits.bmp"), lambda p: ff.save_bmp(glyphs.small_digits(), p, 8, keep=(BLACK,)))
    _write(os.path.join(bmp, "plus-digits.bmp"), lambda p: ff.save_bmp(glyphs.plus_digits(), p, 24))
    _write(os.path.join(bmp, "menu-bar.bmp"), lambda p: ff.save_bmp(uiart.menu_bar(), p, 8, keep=(uiart.MENU_BG,)))
    _write(os.path.join(bmp, "bomb.bmp"), lambda p: ff.save_bmp(uiart.bomb_picture(), p, 8, keep=(BLACK,)))
    _write(os.path.join(bmp, "board-piece.bmp"), lambda p: ff.save_bmp(uiart.board_piece(), p, 8, keep=(BLACK,)))
    _write(os.path.join(res, "icons", "quorble.ico"), lambda p: ff.save_ico([uiart.icon(16), uiart.icon(32)], p))


def desktop_icons(desktop):
    """The icon for the desktop's menus and software centres, in the freedesktop icon theme layout: drawn
    afresh at every size, and as vector art."""
    theme = os.path.join(desktop, "icons", "hicolor")
    for size in uiart.ICON_SIZES:
        rgb, alpha = uiart.icon(size)
        _write(os.path.join(theme, f"{size}x{size}", "apps", "quorble.png"),
               lambda p, c=rgb, a=alpha: ff.save_png(c, a, uiart.ICON_EDGE, p))
    _write(os.path.join(theme, "scalable", "apps", "quorble.svg"),
           lambda p: ff.save_text(svgicon.icon_svg(), p))


def web_icons(web):
    """The installable page's icons beyond the desktop's sizes: 512 pixels, and maskable ones (a launcher may cut
    them to any shape)."""
    rgb, alpha = uiart.icon(512)
    _write(os.path.join(web, "icons", "quorble-512.png"), lambda p: ff.save_png(rgb, alpha, uiart.ICON_EDGE, p))
    for size in (192, 512):
        _write(os.path.join(web, "icons", f"quorble-maskable-{size}.png"),
               lambda p, s=size: ff.save_png(uiart.maskable_icon(s), np.ones((s, s), np.float32), uiart.ICON_EDGE, p))


def cues(res):
    for _, fname, make in sounds.CUES:
        tr = make()
        _write(os.path.join(res, "sounds", fname), lambda p, t=tr: ff.save_wav(t.render(), t.rate, p))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--res", default=os.path.normpath(os.path.join(HERE, "..", "..", "res")),
                    help="resource folder to write into (default: the repository's res/)")
    ap.add_argument("--desktop", default=os.path.normpath(os.path.join(HERE, "..", "..", "desktop")),
                    help="desktop files folder to write the icons into (default: the repository's desktop/)")
    ap.add_argument("--web", default=os.path.normpath(os.path.join(HERE, "..", "..", "web")),
                    help="page folder to write its icons into (default: the repository's web/)")
    ap.add_argument("--only", choices=("images", "bitmaps", "sounds", "icons", "web"), help="make one group only")
    args = ap.parse_args()
    groups = {"images": (images, args.res), "bitmaps": (bitmaps, args.res), "sounds": (cues, args.res),
              "icons": (desktop_icons, args.desktop), "web": (web_icons, args.web)}
    for name, (fn, folder) in groups.items():
        if args.only in (None, name):
            fn(folder)


if __name__ == "__main__":
    main()
