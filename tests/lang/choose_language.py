#!/usr/bin/env python3
"""Every shipped language chosen through Game > Language by taps, headless, and kept across a restart.

The device root holds every pack (no "InstallDir": the game looks in the root) and a saved Classic game, so a game
is running and the rules button shows. For each pack in turn one run chooses its item of the Language sub-menu;
the dump must show its LCID, the registry file must hold it as "Lang", and the menu bar must be the pack's: the
reviewed picture of that pack's bar (its Game caption and rules button caption); the sub-menu lists English and
every pack, the chosen one checked. A second run, a restart, must come up with the same language and bar.
Finally choosing "English" stores 0 and brings the English bar back.
"""

import argparse
import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
sys.path.insert(0, str(Path(__file__).parent.parent / "shell"))
from pack_screens import BAR, GAME_BUTTON, GOLDEN, crop, one_pair_board, save_bytes  # noqa: E402
from whole_game import CLOCK, read_png  # noqa: E402

LANGUAGE_ITEM = (40, 268)     # "Language" in the Game menu
FIRST_LANGUAGE = (120, 165)   # "English", the first item of the Language sub-menu that opens beside it
LANGUAGE_STEP = 17            # the height of a menu item


def fail(message):
    print("choose_language: " + message, file=sys.stderr)
    sys.exit(1)


def run(quorble, out, root, lines, name):
    script = out / f"{name}.txt"
    script.write_text("\n".join(lines + [f"dump {out}/{name}.json", f"shot {out}/{name}.png", "quit"]) + "\n")
    result = subprocess.run([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(script)], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")
    dump = json.loads((out / f"{name}.json").read_text())
    return dump, crop(read_png(out / f"{name}.png"), BAR)


def stored_language(root):
    """The "Lang" value of the registry file, or None."""
    text = (root / "Windows" / "registry.reg").read_text(encoding="utf-8")
    section = re.search(r"^\[SOFTWARE\\Brellix\\Quorble\]\n((?:[^\[\n].*\n?)*)", text, re.M | re.I)
    value = section and re.search(r'^"Lang"=dword:([0-9A-F]{8})$', section.group(1), re.M | re.I)
    return int(value.group(1), 16) if value else None


def choose(index):
    x, y = FIRST_LANGUAGE
    return [f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}", "wait 100", f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}",
            "wait 100", f"tap {x} {y + index * LANGUAGE_STEP}", "wait 200"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--packs", required=True, help="the folder of the compiled mui.XXXX.dll files")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    root = out / "root"
    shutil.rmtree(out, ignore_errors=True)
    root.mkdir(parents=True)
    # The sub-menu lists the packs in the order of their file names.
    packs = sorted(Path(args.packs).glob("mui.*.dll"))
    if not packs:
        fail(f"no packs in {args.packs}")
    for pack in packs:
        shutil.copy(pack, root / pack.name)
    (root / "save.dat").write_bytes(save_bytes(one_pair_board()))

    wait = ["wait 1000"]
    start, english_bar = run(args.quorble, out, root, wait, "english")
    if start["languageId"] != 0 or start["state"] != 1:
        fail(f"the first start is not an English game in play: {start['languageId']} {start['state']}")

    lcids = [int(pack.name.split(".")[1], 16) for pack in packs]
    for index, pack in enumerate(packs, start=1):
        lcid = int(pack.name.split(".")[1], 16)
        golden = GOLDEN / f"{lcid:04X}-bar.png"
        for name, lines in ((f"{lcid:04X}-chosen", wait + choose(index)), (f"{lcid:04X}-restarted", wait)):
            dump, bar = run(args.quorble, out, root, lines, name)
            if dump["languageId"] != lcid:
                fail(f"{name}: languageId {dump['languageId']:#x}, not {lcid:#x}")
            listed = [(item["lcid"], item["checked"]) for item in dump["languages"]]
            if listed != [(0, False)] + [(other, other == lcid) for other in lcids]:
                fail(f"{name}: the Language sub-menu lists {listed}")
            if stored_language(root) != lcid:
                fail(f"{name}: \"Lang\" holds {stored_language(root)}, not {lcid}")
            if bar != read_png(golden):
                fail(f"{name}: the menu bar is not the pack's ({out / name}.png, reviewed: {golden})")

    dump, bar = run(args.quorble, out, root, wait + choose(0), "english-again")
    if dump["languageId"] != 0 or stored_language(root) != 0:
        fail(f"choosing English left languageId {dump['languageId']:#x}, \"Lang\" {stored_language(root)}")
    if bar != english_bar:
        fail(f"choosing English did not bring the English menu bar back ({out}/english-again.png)")
    print(f"choose_language: {len(packs)} languages chosen, kept across a restart, and English again")


if __name__ == "__main__":
    main()
