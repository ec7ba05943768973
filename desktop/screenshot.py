#!/usr/bin/python3
"""Makes the software centres' screenshot with the headless game: a Classic game a few pops in, the 240 x 320
screen enlarged three times without smoothing (run: /usr/bin/python3 desktop/screenshot.py --quorble build/shell/quorble).

The device clock is fixed and time is virtual, so every run plays the same game and gives the same picture. Each
round replays the moves so far, reads the board from the state dump and pops its biggest group next."""

import argparse
import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
CLIENT_TOP = 26
CLASSIC_BUTTON = (60, CLIENT_TOP + 230)
MOVES = 5
SCALE = 3
HERE = Path(__file__).resolve().parent


def biggest_group(board):
    """(col, row) of a cell of the largest group of one colour, the board column-major (col * 10 + row)."""
    seen, best = set(), (0, None)
    for start in range(100):
        if board[start] < 0 or board[start] > 4 or start in seen:
            continue
        group, todo = [], [start]
        seen.add(start)
        while todo:
            i = todo.pop()
            group.append(i)
            col, row = divmod(i, 10)
            for c, r in ((col - 1, row), (col + 1, row), (col, row - 1), (col, row + 1)):
                j = c * 10 + r
                if 0 <= c < 10 and 0 <= r < 10 and j not in seen and board[j] == board[start]:
                    seen.add(j)
                    todo.append(j)
        if len(group) > best[0]:
            best = (len(group), divmod(start, 10))
    return best[1] if best[0] >= 2 else None


def run(quorble, folder, lines):
    """Plays the lines from a fresh device root (quitting saves the game, which the next round must not resume)."""
    shutil.rmtree(folder / "root", ignore_errors=True)
    script = folder / "script.txt"
    script.write_text("\n".join(lines + ["quit"]) + "\n")
    subprocess.run([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(folder / "root"),
                    "--script", str(script)], check=True, cwd=folder)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--quorble", required=True, help="the game program")
    ap.add_argument("--out", default=str(HERE / "screenshots" / "classic.png"))
    args = ap.parse_args()
    quorble = str(Path(args.quorble).resolve())
    with tempfile.TemporaryDirectory() as tmp:
        folder = Path(tmp)
        lines = ["wait 1500", f"tap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}", "wait 2500"]
        for _ in range(MOVES):
            run(quorble, folder, lines + ["dump state.json"])
            cell = biggest_group(json.loads((folder / "state.json").read_text())["board"])
            if cell is None:
                break
            col, row = cell
            lines += [f"tap {24 * col + 12} {CLIENT_TOP + 24 * row + 12}", "wait 1200"]
        run(quorble, folder, lines + ["shot shot.png"])
        with Image.open(folder / "shot.png") as shot:
            big = shot.convert("RGB").resize((shot.width * SCALE, shot.height * SCALE), Image.NEAREST)
        Path(args.out).parent.mkdir(parents=True, exist_ok=True)
        big.save(args.out, "PNG", optimize=True)
    print("wrote", args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
