#!/usr/bin/env python3
"""The Language menu headless, one run per case: which packs it lists, which it checks, what a tap on one does.

Each case starts the program on a fresh device root holding pack files and, maybe, a remembered "Lang". The packs
are compiled with quorble-rc from a small German script, whose menu bar reads "Spiel" where the program's reads
"Game", so a screenshot of the bar tells which resources are in use. Taps go through the Game menu as a player's
would, scrolling the Language sub-menu where it does not fit; the dump's `languages` and `languageId` and the
registry file show the outcome.
"""

import argparse
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from game_over import save_bytes  # noqa: E402
from whole_game import CLOCK, read_dump, read_png, region_differs  # noqa: E402

RES = Path(__file__).resolve().parents[2] / "res"

PACK_SCRIPT = """
BITMAP 170 "menu-bar.bmp"
RCDATA 107 {
  words 107 3
  words -2 40001 4    0x18 40003 0     0
  words 0  40006 4    0x10 0     40006 0xFFFF
  words 2  40010 0x0C 0x10 40009 40010 0xFFFF
}
MENU 107 {
  POPUP "Spiel" {
    ITEM "Neues Spiel" 40004
    SEPARATOR
    ITEM "Info" 40011
    SEPARATOR
    POPUP "Sprache" {
      ITEM "English" 3000
    }
    ITEM "Beenden" 8
  }
}
STRINGTABLE {
  40003 "Spiel"
  40006 "Ton an/aus"
  40009 "Regeln"
  40010 "Spielregeln zeigen"
}
"""

# Where a player taps. The menu bar's rows are 294 to 319; the Game menu stands on it (rows of 17 pixels, separators
# of 7), and its Language item opens the sub-menu beside it. A sub-menu too tall for the rows between the navigation
# bar (0 to 25) and the menu bar fills them: a 12-pixel scroll arrow at each end and 14 items between.
GAME_BUTTON = (15, 307)
LANGUAGE_ITEM = (40, 267)
SUB_MENU_X = 120
UP_ARROW = (SUB_MENU_X, 33)
DOWN_ARROW = (SUB_MENU_X, 287)
ROW = 17


def sub_menu_item(index, count, first=0):
    """The middle of item `index` of a Language sub-menu of `count` items scrolled to start at item `first`."""
    height = count * ROW + 2
    if height > 294 - 26:
        return SUB_MENU_X, 26 + 1 + 12 + (index - first) * ROW + ROW // 2
    top = min(258, 294 - height)
    return SUB_MENU_X, top + 1 + index * ROW + ROW // 2


def choose(index, count, scroll=(), settle=True):
    """Opens Game > Language, taps the arrows in `scroll`, then the item (and waits a little, when `settle`)."""
    steps = [f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}", f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}"]
    first = 0
    for arrow in scroll:
        x, y = DOWN_ARROW if arrow == "down" else UP_ARROW
        steps.append(f"tap {x} {y}")
        # A page keeps one item of the view; the list stops where its last item shows at the bottom.
        first = min(first + 13, count - 14) if arrow == "down" else max(first - 13, 0)
    x, y = sub_menu_item(index, count, first)
    return steps + [f"tap {x} {y}"] + (["wait 100"] if settle else [])


def pack_file(out, rc):
    folder = out / "pack"
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(RES / "bitmaps" / "menu-bar.bmp", folder / "menu-bar.bmp")
    (folder / "pack.qrc").write_text(PACK_SCRIPT)
    result = subprocess.run([rc, str(folder / "pack.qrc"), "-o", str(folder / "pack.dll")], capture_output=True,
                            text=True)
    if result.returncode != 0:
        fail(f"quorble-rc: {result.stderr.strip()}")
    return (folder / "pack.dll").read_bytes()


def fail(message):
    print("language_menu: " + message, file=sys.stderr)
    sys.exit(1)


def entry(command, lcid, checked, name=None):
    return {"command": command, "lcid": lcid, "checked": checked, "name": name}


TWENTY_FIVE = [f"mui.{0x401 + i:04X}.dll" for i in range(25)]

# name, remembered "Lang", pack files (a real pack, or "junk" for a file that is none), the steps, and what the
# dump shows after them: the sub-menu, the language id, the bar ("pack" or "program"), and "Lang" in the registry.
CASES = [
    ("no packs", None, {}, [],
     [entry(3000, 0, True, "English")], 0, "program", None),
    ("the chosen pack present", 0x407, {"mui.0407.dll": "pack"}, [],
     [entry(3000, 0, False, "English"), entry(3001, 0x407, True, "Deutsch")], 0x407, "pack", 0x407),
    ("a missing chosen pack", 0x407, {"mui.040C.dll": "pack"}, [],
     [entry(3000, 0, False, "English"), entry(3001, 0x40C, False, "Français")], 0x407, "program", 0x407),
    ("Lang 1033 with mui.0409.dll present", 1033, {"mui.0409.dll": "pack"}, [],
     [entry(3000, 0, True, "English"), entry(3001, 0x409, True, "English")], 1033, "program", 1033),
    ("mui.0409.dll chosen loads no pack", 1033, {"mui.0409.dll": "pack"}, choose(1, 2),
     [entry(3000, 0, True, "English"), entry(3001, 0x409, True, "English")], 0x409, "program", 0x409),
    ("mui.41D.dll listed, mui.041D.dll absent", None, {"mui.41D.dll": "pack"}, choose(1, 2),
     [entry(3000, 0, False, "English"), entry(3001, 0x41D, True, "Svenska")], 0x41D, "program", 0x41D),
    ("an id no locale has, and a name that gives no id", None, {"mui.9999.dll": "junk", "mui.xyz.dll": "junk"}, [],
     [entry(3000, 0, True, "English"), entry(3001, 0x9999, False, "Locale 0X9999"),
      entry(3002, 0, True, "mui.xyz.dll")], 0, "program", None),
    ("choosing a pack, then English", None, {"mui.0407.dll": "pack"}, choose(1, 2) + choose(0, 2),
     [entry(3000, 0, True, "English"), entry(3001, 0x407, False, "Deutsch")], 0, "program", 0),
    ("25 packs: the last listed, reached by scrolling", None, {name: "junk" for name in TWENTY_FIVE},
     choose(19, 20, ["down"]),
     [entry(3000, 0, False)] + [entry(3000 + k, 0x400 + k, k == 19) for k in range(1, 20)], 0x413, "program",
     0x413),
    ("25 packs: English reached back up", 0x405, {name: "junk" for name in TWENTY_FIVE},
     choose(0, 20, ["down", "up"]),
     [entry(3000, 0, True)] + [entry(3000 + k, 0x400 + k, False) for k in range(1, 20)], 0, "program", 0),
]


def registry_text(lang):
    lines = ["[SOFTWARE]", "", "[SOFTWARE\\Brellix]", "", "[SOFTWARE\\Brellix\\Quorble]"]
    if lang is not None:
        lines.append(f'"Lang"=dword:{lang:08X}')
    return "\n".join(lines) + "\n"


def remembered(root):
    text = (root / "Windows" / "registry.reg").read_text(encoding="utf-8")
    for line in text.splitlines():
        if line.startswith('"Lang"=dword:'):
            return int(line.split(":", 1)[1], 16)
    return None


def run_case(quorble, out, pack, index, case):
    name, lang, files, steps, languages, language_id, bar, stored = case
    folder = out / f"case{index}"
    root = folder / "root"
    shutil.rmtree(folder, ignore_errors=True)
    (root / "Windows").mkdir(parents=True)
    (root / "Windows" / "registry.reg").write_text(registry_text(lang), encoding="utf-8")
    for file_name, kind in files.items():
        (root / file_name).write_bytes(pack if kind == "pack" else b"not a pack")
    script = ["wait 1000"] + steps + [f"dump {folder}/after.json", f"shot {folder}/after.png", "quit"]
    (folder / "script.txt").write_text("\n".join(script) + "\n")
    result = subprocess.run([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(folder / "script.txt")], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")
    dump = read_dump(folder / "after.json")
    seen = [{key: item[key] for key in ("command", "lcid", "checked")} | {"name": item["name"]}
            for item in dump["languages"]]
    wanted = [{key: (seen[i][key] if key == "name" and want["name"] is None and i < len(seen) else want[key])
               for key in want} for i, want in enumerate(languages)]
    problems = []
    if seen != wanted:
        problems.append(f"languages {seen} instead of {wanted}")
    if dump["languageId"] != language_id:
        problems.append(f"languageId {dump['languageId']:#x} instead of {language_id:#x}")
    if remembered(root) != stored:
        problems.append(f"\"Lang\" {remembered(root)} instead of {stored}")
    return problems, read_png(folder / "after.png")


def dump_during_switch(quorble, out, pack):
    """A dump asked for right after the tap that switches the language, with a resumed game running: the switch
    rebuilds the menu bar, which the dump reads. The dump must come whole, from before or after the switch."""
    folder = out / "dump-during-switch"
    root = folder / "root"
    (root / "Windows").mkdir(parents=True)
    (root / "Windows" / "registry.reg").write_text(registry_text(0x407), encoding="utf-8")
    (root / "mui.0407.dll").write_bytes(pack)
    (root / "save.dat").write_bytes(save_bytes(300, 10, 0, 2, [(col * 3 + row) % 5 for col in range(10)
                                                               for row in range(10)]))
    script = choose(0, 2, settle=False) + [f"dump {folder}/after.json", "quit"]
    (folder / "script.txt").write_text("\n".join(script) + "\n")
    result = subprocess.run([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(folder / "script.txt")], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        return [f"quorble exited with {result.returncode}: {result.stderr.strip()[-2000:]}"]
    dump = read_dump(folder / "after.json")
    checked = [item["lcid"] for item in dump["languages"] if item["checked"]]
    if dump["languageId"] not in (0, 0x407) or checked != [dump["languageId"]]:
        return [f"languageId {dump['languageId']:#x} with {checked} checked"]
    return []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--rc", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    pack = pack_file(out, args.rc)

    problems, shots = [], []
    for index, case in enumerate(CASES):
        found, shot = run_case(args.quorble, out, pack, index, case)
        problems += [f"{case[0]}: {p}" for p in found]
        shots.append(shot)
    problems += [f"a dump during a switch: {p}" for p in dump_during_switch(args.quorble, out, pack)]
    # The bar is the program's exactly when it looks like the bar of the run without packs.
    for case, shot in zip(CASES, shots):
        from_pack = region_differs(shot, shots[0], 294, 320)
        if from_pack != (case[6] == "pack"):
            problems.append(f"{case[0]}: the menu bar came from the {'pack' if from_pack else 'program'}")
    if problems:
        fail("\n  ".join(["wrong outcomes:"] + problems))
    print(f"language_menu: {len(CASES)} cases as expected")


if __name__ == "__main__":
    main()
