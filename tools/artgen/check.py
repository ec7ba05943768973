#!/usr/bin/python3
"""Checks the resource files that res/quorble.qrc names: format, size, depth, sound rates and lengths, and the
menu-bar words; and the desktop icons in desktop/icons. With --regen it also makes everything again in a scratch
folder and compares the bytes."""

import argparse
import filecmp
import os
import re
import struct
import subprocess
import sys
import tempfile
import wave
import xml.etree.ElementTree as ET

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.normpath(os.path.join(HERE, "..", "..", "res"))
DESKTOP = os.path.normpath(os.path.join(HERE, "..", "..", "desktop"))
DESKTOP_ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)

# id: (format, width, height, bits per pixel or None)
IMAGES = {
    127: ("GIF", 240, 268), 143: ("JPEG", 240, 268), 144: ("JPEG", 240, 268), 145: ("JPEG", 240, 268),
    147: ("JPEG", 240, 268), 159: ("GIF", 190, 25), 160: ("JPEG", 240, 28), 161: ("JPEG", 240, 28),
    169: ("GIF", 240, 268), 171: ("JPEG", 112, 66), 172: ("JPEG", 112, 66), 173: ("GIF", 240, 268),
    **{i: ("GIF", 24, 480) for i in range(148, 155)},
}
BITMAPS = {131: (80, 10, 8), 141: (88, 10, 24), 166: (46, 32, None), 167: (37, 32, None), 168: (41, 20, None),
           170: (48, 16, 8), 180: (24, 24, 8), 181: (72, 72, 8)}
# id: (rate, seconds)
WAVES = {111: (11000, 0.070), 124: (22050, 0.280), 125: (22050, 0.620), 127: (22050, 0.870),
         138: (22050, 2.0), 139: (22050, 0.870), 140: (11127, 1.2), 142: (22050, 1.3),
         164: (22050, 0.180), 165: (22050, 0.360)}
ICONS = {108: [(16, 16, 8), (32, 32, 8)]}
MENU_BAR_WORDS = [107, 3,
                  0xFFFE, 40001, 4, 0x18, 40003, 0, 0,
                  0, 40006, 4, 0x10, 0, 40006, 0xFFFF,
                  2, 40010, 0x0C, 0x10, 40009, 40010, 0xFFFF]
GAME_OVER_KEY = (255, 0, 254)


class Report:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL:", what)


def script_entries(text):
    """(type, id, path) of every file entry of the script."""
    out = []
    for line in text.splitlines():
        m = re.match(r'\s*(IMAGE|BITMAP|ICON|WAVE)\s+(\d+)\s+"([^"]+)"', line)
        if m:
            out.append((m.group(1), int(m.group(2)), m.group(3)))
    return out


def script_rcdata_words(text, rid):
    m = re.search(r"RCDATA\s+%d\s*\{(.*?)\}" % rid, text, re.S)
    if not m:
        return None
    words = []
    for line in m.group(1).splitlines():
        line = line.split("#", 1)[0].split()
        if line and line[0] == "words":
            words += [int(w, 0) & 0xFFFF for w in line[1:]]
    return words


def check_image(rep, rid, path):
    fmt, w, h = IMAGES[rid]
    with Image.open(path) as im:
        rep.check(im.format == fmt, f"IMAGE {rid}: {im.format}, expected {fmt}")
        rep.check(im.size == (w, h), f"IMAGE {rid}: size {im.size}, expected {(w, h)}")
        if fmt == "GIF":
            pal = im.getpalette() or []
            rep.check(im.mode == "P" and len(pal) <= 768, f"IMAGE {rid}: not a paletted GIF")
            if rid == 127:
                colours = [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
                used = {colours[i] for i in set(im.getdata())}
                rep.check(GAME_OVER_KEY in used, "IMAGE 127: the magenta key colour is not used")
        if fmt == "JPEG":
            rep.check(im.mode == "RGB", f"IMAGE {rid}: JPEG is {im.mode}, expected RGB")


def bmp_header(data):
    if data[:2] != b"BM" or len(data) < 54:
        return None
    size, _, _, off = struct.unpack_from("<IHHI", data, 2)
    hsize, w, h, planes, bpp, comp = struct.unpack_from("<IiiHHI", data, 14)
    return dict(size=size, off=off, hsize=hsize, w=w, h=h, planes=planes, bpp=bpp, comp=comp)


def check_bitmap(rep, rid, path):
    w, h, bpp = BITMAPS[rid]
    with open(path, "rb") as f:
        data = f.read()
    hd = bmp_header(data)
    rep.check(hd is not None, f"BITMAP {rid}: not a BMP file")
    if hd is None:
        return
    rep.check(hd["size"] == len(data), f"BITMAP {rid}: file size field {hd['size']} != {len(data)}")
    rep.check(hd["hsize"] == 40 and hd["planes"] == 1 and hd["comp"] == 0,
              f"BITMAP {rid}: expected a plain 40-byte header, 1 plane, no compression")
    rep.check((hd["w"], hd["h"]) == (w, h), f"BITMAP {rid}: size {(hd['w'], hd['h'])}, expected {(w, h)}")
    if bpp is not None:
        rep.check(hd["bpp"] == bpp, f"BITMAP {rid}: {hd['bpp']} bits per pixel, expected {bpp}")
    stride = ((hd["w"] * hd["bpp"] + 31) // 32) * 4
    rep.check(hd["off"] + stride * hd["h"] <= len(data), f"BITMAP {rid}: pixel rows run past the end")


def check_icon(rep, rid, path):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    rep.check(reserved == 0 and kind == 1, f"ICON {rid}: not an .ico file")
    found = []
    for i in range(count):
        w, h, _, _, _, bpp, size, off = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        rep.check(off + size <= len(data), f"ICON {rid}: image {i} runs past the end")
        hsize, dw, dh, _, dbpp = struct.unpack_from("<IiiHH", data, off)
        rep.check(hsize == 40 and dw == (w or 256) and dh == 2 * (h or 256) and dbpp == bpp,
                  f"ICON {rid}: image {i} header does not match its directory entry")
        found.append((w or 256, h or 256, bpp))
    rep.check(sorted(found) == sorted(ICONS[rid]), f"ICON {rid}: images {found}, expected {ICONS[rid]}")


def check_wave(rep, rid, path):
    rate, seconds = WAVES[rid]
    with open(path, "rb") as f:
        head = f.read(12)
    rep.check(head[:4] == b"RIFF" and head[8:12] == b"WAVE", f"WAVE {rid}: not a RIFF WAVE file")
    with wave.open(path, "rb") as w:
        rep.check(w.getcomptype() == "NONE", f"WAVE {rid}: compressed")
        rep.check(w.getnchannels() == 1, f"WAVE {rid}: {w.getnchannels()} channels, expected mono")
        rep.check(w.getsampwidth() == 1, f"WAVE {rid}: {8 * w.getsampwidth()} bits, expected 8")
        rep.check(w.getframerate() == rate, f"WAVE {rid}: {w.getframerate()} Hz, expected {rate}")
        length = w.getnframes() / w.getframerate()
        rep.check(abs(length - seconds) <= 0.1 * seconds, f"WAVE {rid}: {length:.3f} s, expected about {seconds}")
        frames = w.readframes(w.getnframes())
        rep.check(len(frames) == w.getnframes(), f"WAVE {rid}: data shorter than its header says")
        rep.check(min(frames) > 0 and max(frames) < 255, f"WAVE {rid}: samples reach the clipping limits")
        rep.check(abs(frames[0] - 128) <= 2 and abs(frames[-1] - 128) <= 2,
                  f"WAVE {rid}: does not start and end at silence (clicks)")


def check_all(res):
    rep = Report()
    with open(os.path.join(res, "quorble.qrc"), encoding="utf-8") as f:
        text = f.read()
    entries = script_entries(text)
    by_type = {}
    for kind, rid, rel in entries:
        by_type.setdefault(kind, {})[rid] = rel
    expected = {"IMAGE": IMAGES, "BITMAP": BITMAPS, "ICON": ICONS, "WAVE": WAVES}
    checkers = {"IMAGE": check_image, "BITMAP": check_bitmap, "ICON": check_icon, "WAVE": check_wave}
    for kind, table in expected.items():
        listed = by_type.get(kind, {})
        rep.check(set(listed) == set(table), f"{kind}: script lists {sorted(listed)}, expected {sorted(table)}")
        for rid, rel in sorted(listed.items()):
            path = os.path.join(res, rel)
            rep.check(os.path.isfile(path), f"{kind} {rid}: {rel} is missing")
            if os.path.isfile(path) and rid in table:
                checkers[kind](rep, rid, path)
    words = script_rcdata_words(text, 107)
    rep.check(words == MENU_BAR_WORDS, f"RCDATA 107: words {words}, expected {MENU_BAR_WORDS}")
    rep.check(words is not None and len(words) * 2 == 46, "RCDATA 107: not 46 bytes")
    return rep


def check_desktop_icons(rep, desktop):
    theme = os.path.join(desktop, "icons", "hicolor")
    for size in DESKTOP_ICON_SIZES:
        path = os.path.join(theme, f"{size}x{size}", "apps", "quorble.png")
        rep.check(os.path.isfile(path), f"desktop icon {size}: {path} is missing")
        if not os.path.isfile(path):
            continue
        with Image.open(path) as im:
            rep.check(im.format == "PNG" and im.mode == "RGBA" and im.size == (size, size),
                      f"desktop icon {size}: {im.format} {im.mode} {im.size}, expected PNG RGBA {size} x {size}")
            alpha = im.getchannel("A")
            rep.check(alpha.getextrema() == (0, 255), f"desktop icon {size}: not both clear and solid")
    svg = os.path.join(theme, "scalable", "apps", "quorble.svg")
    try:
        root = ET.parse(svg).getroot()
        rep.check(root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("viewBox") == "0 0 32 32",
                  "desktop icon svg: not an SVG document on a 32-unit grid")
    except (OSError, ET.ParseError) as e:
        rep.check(False, f"desktop icon svg: {e}")


def _compare_tree(rep, made_root, kept_root):
    for root, _, files in os.walk(made_root):
        for name in files:
            made = os.path.join(root, name)
            rel = os.path.relpath(made, made_root)
            kept = os.path.join(kept_root, rel)
            rep.check(os.path.isfile(kept) and filecmp.cmp(made, kept, shallow=False),
                      f"{rel}: the generator now makes different bytes")


def check_regen(rep, res, desktop):
    """Makes everything again in a scratch folder and compares it byte for byte with res/ and desktop/."""
    with tempfile.TemporaryDirectory() as tmp:
        made_res, made_desktop = os.path.join(tmp, "res"), os.path.join(tmp, "desktop")
        subprocess.run([sys.executable, os.path.join(HERE, "artgen.py"), "--res", made_res,
                        "--desktop", made_desktop], check=True, stdout=subprocess.DEVNULL)
        _compare_tree(rep, made_res, res)
        _compare_tree(rep, made_desktop, desktop)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--res", default=RES)
    ap.add_argument("--desktop", default=DESKTOP)
    ap.add_argument("--regen", action="store_true", help="also regenerate and compare byte for byte")
    args = ap.parse_args()
    rep = check_all(args.res)
    check_desktop_icons(rep, args.desktop)
    if args.regen:
        check_regen(rep, args.res, args.desktop)
    print(f"{rep.passed} passed, {rep.failed} failed")
    return 1 if rep.failed else 0


if __name__ == "__main__":
    sys.exit(main())
