#!/usr/bin/env python3
"""Every shipped language pack shown headless: its menu bar, Game menu and four dialogs against reviewed screenshots.

For each pack the device root holds that pack alone, "Lang" names it, and a saved Classic game with one pair left
is resumed. The script photographs the menu bar (rules button shown) and the open Game menu, opens About from the
menu, the Classic rules from the rules button, pops the pair for the name dialog, and after the score table starts
an Extreme game from the title for the Extreme rules. Each picture is cut to the dialog (or bar, or menu; a dialog's caption shows in the navigation bar) and
compared pixel for pixel with tests/lang/golden/<LCID>-<name>.png. With --update the goldens are written instead,
to be looked at before they are committed. With --language-menu the Game menu is also shown with its Language
sub-menu open, which lists the pack by its native name.
"""

import argparse
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent.parent / "shell"))
from whole_game import CLOCK, CLIENT_TOP, EXTREME_BUTTON, cell_point, read_png  # noqa: E402

GOLDEN = Path(__file__).parent / "golden"
FRAME = (66, 65, 66)       # the one-pixel frame of a dialog window
SEPARATOR_ROWS = (300, 312)  # rows where the menu bar's separator lines show between buttons
BAR = (0, 294, 240, 320)
NAVIGATION_BAR = (0, 0, 240, CLIENT_TOP)  # shows the caption of the dialog in front
WORK_AREA = (0, CLIENT_TOP, 240, 294)
MENU = (0, 204, 140, 320)  # the Game menu opens upwards from the bar, at its left end
LANGUAGES = (0, 180, 240, 320)  # the Game menu with its Language sub-menu open beside it
GAME_BUTTON = (20, 307)
LANGUAGE_ITEM = (40, 267)
ABOUT_ITEM = (40, 243)
DONE_BUTTON = (220, 13)    # the navigation bar's Done button, which closes the rules


def fail(message):
    print("pack_screens: " + message, file=sys.stderr)
    sys.exit(1)


def save_bytes(board):
    return struct.pack("<iiii", 300, 10, 0, 2) + bytes(v & 0xFF for v in board)


def one_pair_board():
    """A Classic board whose only group is the pair at the top right."""
    return [0 if row == 0 and col >= 8 else 1 + (col + 2 * row) % 4 for col in range(10) for row in range(10)]


def prepare_root(root, pack, lcid):
    shutil.rmtree(root, ignore_errors=True)
    (root / "Windows").mkdir(parents=True)
    shutil.copy(pack, root / pack.name)
    (root / "Windows" / "registry.reg").write_text(f'[SOFTWARE\\Brellix\\Quorble]\n"Lang"=dword:{lcid:08X}\n')
    (root / "save.dat").write_bytes(save_bytes(one_pair_board()))


def run(quorble, out, root, lines, name):
    script = out / f"{name}.txt"
    script.write_text("\n".join(lines + ["quit"]) + "\n")
    result = subprocess.run([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(script)], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")


def crop(image, box):
    left, top, right, bottom = box
    return right - left, bottom - top, [row[3 * left:3 * right] for row in image[2][top:bottom]]


def write_png(path, image):
    width, height, rows = image
    raw = b"".join(b"\0" + bytes(row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                     chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pixel(image, x, y):
    return tuple(image[2][y][3 * x:3 * x + 3])


def dialog_box(image):
    """The frame of the dialog centred in the work area: its outermost columns of frame colour, its top row, and
    its bottom row or, for the name dialog, the top of the input panel that covers its lower edge."""
    middle = (WORK_AREA[1] + WORK_AREA[3]) // 2
    band = range(middle - 8, middle + 8)
    columns = [x for x in range(240) if all(pixel(image, x, y) == FRAME for y in band)]
    if len(columns) < 2:
        return None
    left, right = columns[0], columns[-1]
    top = middle
    while top > WORK_AREA[1] and pixel(image, left, top - 1) == FRAME:
        top -= 1
    bottom = middle
    while bottom < WORK_AREA[3] and pixel(image, left, bottom) == FRAME:
        bottom += 1
    return left, top, right + 1, bottom


def rules_button_x(bar_shot):
    """The middle of the third button: the bar draws a separator line after each button, one colour from top to
    bottom over a background that shades from row to row."""
    image = read_png(bar_shot)
    rows = range(*SEPARATOR_ROWS)

    def separator(x):
        colour = pixel(image, x, rows[0])
        return all(pixel(image, x, y) == colour and pixel(image, x - 1, y) == pixel(image, x + 1, y) != colour
                   for y in rows)

    separators = [x for x in range(1, 239) if separator(x)]
    if len(separators) < 3:
        fail(f"{bar_shot}: the menu bar shows {len(separators)} buttons, not 3")
    return (separators[1] + separators[2]) // 2


def shots(quorble, out, pack, lcid, language_menu):
    """Runs the pack's tour and returns {name: cut picture}."""
    root = out / "root"
    cut = {}
    if language_menu:
        prepare_root(root, pack, lcid)
        run(quorble, out, root, ["wait 1000", f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}", "wait 100",
                                 f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}", "wait 100",
                                 f"shot {out}/languages.png"], "languages")
        cut["languages"] = crop(read_png(out / "languages.png"), LANGUAGES)
    prepare_root(root, pack, lcid)
    run(quorble, out, root, ["wait 1000", f"shot {out}/bar.png"], "bar")
    rules = (rules_button_x(out / "bar.png"), GAME_BUTTON[1])
    pair = cell_point(8, 0)
    prepare_root(root, pack, lcid)
    tour = [
        "wait 1000", f"shot {out}/bar.png",
        f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}", "wait 100", f"shot {out}/menu.png",
        f"tap {ABOUT_ITEM[0]} {ABOUT_ITEM[1]}", "wait 100", f"shot {out}/about.png", "press Return", "wait 100",
        f"tap {rules[0]} {rules[1]}", "wait 100", f"shot {out}/rules-classic.png",
        f"tap {DONE_BUTTON[0]} {DONE_BUTTON[1]}", "wait 100",
        f"tap {pair[0]} {pair[1]}", "wait 2000", f"shot {out}/name.png", "press Escape", "wait 7000",
        f"tap {EXTREME_BUTTON[0]} {EXTREME_BUTTON[1]}", "wait 2000",
        f"tap {rules[0]} {rules[1]}", "wait 100", f"shot {out}/rules-extreme.png",
        f"tap {DONE_BUTTON[0]} {DONE_BUTTON[1]}", "wait 100",
    ]
    run(quorble, out, root, tour, "tour")
    cut.update({
        "bar": crop(read_png(out / "bar.png"), BAR),
        "menu": crop(read_png(out / "menu.png"), MENU),
        "rules-classic": crop(read_png(out / "rules-classic.png"), WORK_AREA),
        "rules-extreme": crop(read_png(out / "rules-extreme.png"), WORK_AREA),
    })
    for name in ("about", "name"):
        image = read_png(out / f"{name}.png")
        box = dialog_box(image)
        if box is None:
            fail(f"{lcid:04X}: no {name} dialog on the screen ({out / name}.png)")
        cut[name] = crop(image, box)
    for name in ("about", "name", "rules-classic", "rules-extreme"):
        cut[f"{name}-caption"] = crop(read_png(out / f"{name}.png"), NAVIGATION_BAR)
    return cut


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--packs", required=True, help="the folder of the compiled mui.XXXX.dll files")
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", nargs="*", default=[], help="LCIDs (hexadecimal) to run; default all")
    parser.add_argument("--skip", nargs="*", default=[], help="LCIDs (hexadecimal) not to run")
    parser.add_argument("--update", action="store_true", help="write the goldens instead of comparing")
    parser.add_argument("--language-menu", action="store_true",
                        help="also show the Language sub-menu, where the pack's native name is listed")
    args = parser.parse_args()
    out = Path(args.out)
    packs = sorted(Path(args.packs).glob("mui.*.dll"))
    if not packs:
        fail(f"no packs in {args.packs}")
    failures, shown = [], 0
    for pack in packs:
        lcid = int(pack.name.split(".")[1], 16)
        if args.only and f"{lcid:04X}" not in [x.upper() for x in args.only] or \
                f"{lcid:04X}" in [x.upper() for x in args.skip]:
            continue
        shown += 1
        folder = out / f"{lcid:04X}"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        for name, image in shots(args.quorble, folder, pack, lcid, args.language_menu).items():
            golden = GOLDEN / f"{lcid:04X}-{name}.png"
            if args.update:
                GOLDEN.mkdir(exist_ok=True)
                write_png(golden, image)
                continue
            write_png(folder / f"{name}-seen.png", image)
            if not golden.exists():
                failures.append(f"{golden.name} is missing (seen: {folder / name}-seen.png)")
                continue
            width, height, rows = read_png(golden)
            if (width, height) != image[:2]:
                failures.append(f"{golden.name}: {image[0]} x {image[1]} shown, {width} x {height} reviewed")
            elif rows != image[2]:
                wrong = sum(a[i:i + 3] != b[i:i + 3] for a, b in zip(rows, image[2]) for i in range(0, len(a), 3))
                failures.append(f"{golden.name}: {wrong} pixels differ (seen: {folder / name}-seen.png)")
    if failures:
        fail("\n  ".join(["shown differently from the reviewed screenshots:"] + failures))
    print(f"pack_screens: {shown} packs {'written' if args.update else 'as reviewed'}")


if __name__ == "__main__":
    main()
