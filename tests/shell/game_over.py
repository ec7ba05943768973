#!/usr/bin/env python3
"""The end of a game headless: a saved game is resumed, its last pair popped, a name entered, the score filed.

The device root starts with a "save.dat" whose board holds one pair and nothing else that pops. The script lets the
game resume it, pops the pair, waits for the name dialog, types a name and confirms it. Checked through the dumps,
the screenshots and the files the program leaves behind.
"""

import argparse
import json
import shutil
import struct
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from whole_game import CLOCK, cell_point, read_png, region_differs, CLIENT_TOP  # noqa: E402


def fail(message):
    print("game_over: " + message, file=sys.stderr)
    sys.exit(1)


def no_groups(col, row):
    return 1 + (col + 2 * row) % 4


def save_bytes(total, points, extreme, level, board):
    return struct.pack("<iiii", total, points, extreme, level) + bytes(v & 0xFF for v in board)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    root = out / "root"
    shutil.rmtree(out, ignore_errors=True)
    root.mkdir(parents=True)

    board = [0 if row == 0 and col >= 8 else no_groups(col, row) for col in range(10) for row in range(10)]
    (root / "save.dat").write_bytes(save_bytes(300, 10, 0, 2, board))

    x, y = cell_point(8, 0)
    script = [
        "wait 1000", f"dump {out}/resumed.json", f"shot {out}/resumed.png",
        f"tap {x} {y}", "wait 150", f"shot {out}/popping.png",
        "wait 350", f"shot {out}/game-over.png", f"dump {out}/game-over.json",
        "wait 1000", f"shot {out}/name-dialog.png",
        "key Tester", "press Return", "wait 500",
        f"shot {out}/score-table.png", f"dump {out}/score-table.json", "quit",
    ]
    (out / "script.txt").write_text("\n".join(script) + "\n")
    result = subprocess.run([args.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(out / "script.txt")], capture_output=True, text=True, timeout=300)
    if result.returncode != 0:
        fail(f"quorble exited with {result.returncode}: {result.stderr.strip()}")

    resumed = json.loads((out / "resumed.json").read_text())
    if (resumed["state"], resumed["level"], resumed["levelTarget"], resumed["extremeMode"]) != (1, 2, 250, 0):
        fail(f"the saved game did not resume as saved: {resumed['state']} {resumed['level']}")
    if resumed["scoreBar"] != {"target": 250, "barPoints": 10, "shownTotal": 310} or resumed["board"] != board:
        fail(f"the resumed figures are wrong: {resumed['scoreBar']}")

    over = json.loads((out / "game-over.json").read_text())
    if over["state"] != 32 or over["gameOverHandled"] != 0 or over["levelPoints"] != 12:
        fail(f"no game over after the last pair: state {over['state']}")
    log = over["sounds"]
    kinds = [(s["kind"], s["id"]) for s in log]
    if ("started", 127) not in kinds or kinds.index(("started", 127)) == 0 or \
            kinds[kinds.index(("started", 127)) - 1][0] != "stopped":
        fail(f"the game-over cue did not follow a stop: {kinds}")

    table = json.loads((out / "score-table.json").read_text())
    if table["state"] != 128 or table["totalPoints"] != 312:
        fail(f"the score table did not follow: state {table['state']} total {table['totalPoints']}")
    if table["classicScores"][7] != 312 or table["classicNames"][7] != "Tester" or table["classicScores"][8] != 300:
        fail(f"312 points were not filed as 'Tester' in place 8: {table['classicScores']} {table['classicNames']}")

    if (root / "save.dat").exists():
        fail("a finished game left a saved game")
    scores = (root / "scores.dat").read_bytes()
    if len(scores) != 1364 or struct.unpack_from("<i", scores, 40 + 7 * 4)[0] != 312 or \
            scores[720 + 7 * 64:720 + 7 * 64 + 12].decode("utf-16-le") != "Tester":
        fail("the score file does not hold the new entry")

    pictures = {name: read_png(out / f"{name}.png") for name in
                ("resumed", "popping", "game-over", "name-dialog", "score-table")}
    for a, b in (("resumed", "popping"), ("popping", "game-over"), ("game-over", "name-dialog"),
                 ("name-dialog", "score-table")):
        if not region_differs(pictures[a], pictures[b], CLIENT_TOP, CLIENT_TOP + 268):
            fail(f"the {a} and {b} screens look the same")
    print("game_over: resumed, popped, named and filed")


if __name__ == "__main__":
    main()
