#!/usr/bin/env python3
"""Plays Quorble headless by keys alone through the script driver and checks every step through the state dump.

Covers a Classic game from the title to its first pop, an Extreme selection, swap (Shift+arrow) and pop, the
rules and About screens opened and closed by keys, and the command keys (Ctrl+N, F10, Alt, Escape in the menu).
With the device clock fixed and virtual time, every run shows the same first board: a first run reads it, later
runs steer the keyboard cursor to a group found on it.
"""

import argparse
import json
import shutil
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from whole_game import CLIENT_TOP, CLOCK, pixel, read_png  # noqa: E402

LEVEL_READY = 2700  # from the start key: level screen and wipe are over, the board idles
SWAP_DONE = 400     # a swap animation (25 or 51 frames of 5 ms) has ended
POP_DONE = 1500     # a pop and its settling are over
TITLE, SCORE_TABLE, IDLE, POPPING = 256, 128, 1, 2


def fail(message):
    print("keyboard_play: " + message, file=sys.stderr)
    sys.exit(1)


class Runner:
    def __init__(self, quorble, out):
        self.quorble, self.out = quorble, Path(out)
        self.out.mkdir(parents=True, exist_ok=True)

    def run(self, name, lines):
        """Runs the script on a fresh device root; returns {dump name: state} for its `dump NAME` lines."""
        folder = self.out / name
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir(parents=True)
        script = []
        for line in lines:
            if line.startswith("dump ") or line.startswith("shot "):
                verb, file = line.split(" ", 1)
                line = f"{verb} {folder / file}"
            script.append(line)
        path = folder / "script.txt"
        path.write_text("\n".join(script + ["quit"]) + "\n")
        result = subprocess.run([str(self.quorble), "--headless", "--fast", "--clock", str(CLOCK), "--root",
                                 str(folder / "root"), "--script", str(path)],
                                capture_output=True, text=True, timeout=600)
        if result.returncode != 0:
            fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")
        dumps = {}
        for line in lines:
            if line.startswith("dump "):
                file = line.split(" ", 1)[1]
                dumps[file] = json.loads((folder / file).read_text())
        return dumps, folder


def expect(name, dump, **wanted):
    for key, value in wanted.items():
        if dump[key] != value:
            fail(f"{name}: {key} is {dump[key]}, expected {value}")


def start(mode_key):
    """The title's keys that start a game, and the wait until its board idles."""
    return ["wait 500", f"press {mode_key}", "press Return", f"wait {LEVEL_READY}"]


def group(board, col, row):
    """The cells of the 4-connected group of one value around (col, row)."""
    value, seen, todo = board[col * 10 + row], set(), [(col, row)]
    while todo:
        c, r = todo.pop()
        if (c, r) in seen or not (0 <= c < 10 and 0 <= r < 10) or board[c * 10 + r] != value:
            continue
        seen.add((c, r))
        todo += [(c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)]
    return seen


def steer(col, row):
    """Arrow presses from the cursor's first place, the top-left cell, to (col, row)."""
    return ["press Right"] * col + ["press Down"] * row


def first_board(runner, name, mode_key):
    dumps, _ = runner.run(name, start(mode_key) + ["dump board.json"])
    board = dumps["board.json"]
    expect(name, board, state=IDLE, cursorCol=-1, cursorRow=-1)
    return board["board"]


def classic_by_keys(runner):
    board = first_board(runner, "classic-board", "Left")
    # The group cell farthest from the cursor's first place, so that the steering has some way to go.
    targets = [(c, r) for c in range(10) for r in range(10)
               if 0 <= board[c * 10 + r] <= 4 and len(group(board, c, r)) >= 2]
    target = max(targets, key=lambda cell: (cell[0] + cell[1], cell)) if targets else None
    if target is None:
        fail("the first Classic board has no group to pop")
    n = len(group(board, *target))
    lines = ["wait 500", "press Right", "dump chosen-extreme.json", "press Left", "dump chosen-classic.json",
             "press Return", f"wait {LEVEL_READY}", "press Down", "dump shown.json",
             # the cursor stops at the board's top-left corner
             "press Left", "press Up", "dump corner.json"]
    lines += steer(*target) + ["dump aimed.json", "press Return", "dump popping.json", f"wait {POP_DONE}",
                               "dump popped.json"]
    dumps, _ = runner.run("classic-keys", lines)
    expect("Right on the title", dumps["chosen-extreme.json"], state=TITLE, leftButtonDown=0, rightButtonDown=1)
    expect("Left on the title", dumps["chosen-classic.json"], state=TITLE, leftButtonDown=1, rightButtonDown=0)
    expect("the first arrow", dumps["shown.json"], state=IDLE, extremeMode=0, cursorCol=0, cursorRow=0)
    expect("arrows at the corner", dumps["corner.json"], cursorCol=0, cursorRow=0)
    expect("steering", dumps["aimed.json"], cursorCol=target[0], cursorRow=target[1], levelPoints=0)
    expect("Return", dumps["popping.json"], state=POPPING, selCol=target[0], selRow=target[1],
           pendingPoints=n * (n - 1))
    expect("the pop", dumps["popped.json"], state=IDLE, levelPoints=n * (n - 1), cursorCol=target[0],
           cursorRow=target[1])
    print(f"keyboard_play: Classic group of {n} at {target} popped by keys")


def swapped(board, a, b):
    out = list(board)
    out[a[0] * 10 + a[1]], out[b[0] * 10 + b[1]] = board[b[0] * 10 + b[1]], board[a[0] * 10 + a[1]]
    return out


def find_swap(board):
    """A selected cell, its neighbour to the right or below, and the cell of a group of 3 or more the swap makes;
    the search starts at the bottom right, away from the cursor's first place."""
    for col in reversed(range(10)):
        for row in reversed(range(10)):
            for dc, dr, key in ((1, 0, "Right"), (0, 1, "Down")):
                s, nb = (col, row), (col + dc, row + dr)
                if nb[0] > 9 or nb[1] > 9:
                    continue
                a, b = board[col * 10 + row], board[nb[0] * 10 + nb[1]]
                if not (0 <= a <= 4 and 0 <= b <= 4) or a == b:
                    continue
                after = swapped(board, s, nb)
                for place in (nb, s):
                    if len(group(after, *place)) >= 3:
                        return s, nb, key, place, after
    return None


def extreme_by_keys(runner):
    board = first_board(runner, "extreme-board", "Right")
    found = find_swap(board)
    if found is None:
        fail("the first Extreme board has no swap that makes a group")
    sel, neighbour, key, place, after = found
    n = len(group(after, *place))
    back = {"Right": "Left", "Down": "Up"}[key]
    lines = start("Right") + ["press Right"] + steer(*sel) + ["press Space", "dump selected.json",
                                                              f"press shift+{key}", f"wait {SWAP_DONE}",
                                                              "dump swapped.json"]
    lines += ([] if place == neighbour else [f"press {back}"]) + [
        "press Return", "dump reselected.json", "press Return", "dump popping.json", f"wait {POP_DONE}",
        "dump popped.json"]
    dumps, _ = runner.run("extreme-keys", lines)
    expect("Space on a bubble", dumps["selected.json"], extremeMode=1, selCol=sel[0], selRow=sel[1],
           cursorCol=sel[0], cursorRow=sel[1])
    expect(f"Shift+{key}", dumps["swapped.json"], board=after, selCol=-1, selRow=-1, cursorCol=neighbour[0],
           cursorRow=neighbour[1], state=IDLE)
    expect("Return on the new group", dumps["reselected.json"], selCol=place[0], selRow=place[1])
    expect("Return again", dumps["popping.json"], state=POPPING, pendingPoints=n * (n - 2))
    expect("the pop", dumps["popped.json"], levelPoints=n * (n - 2))
    print(f"keyboard_play: Extreme swap {sel} -> {neighbour} and pop of {n} by keys")


def mostly_black(image):
    """The board area of a screenshot is more than three quarters black (a full-screen dialog's background)."""
    black = sum(1 for y in range(CLIENT_TOP, CLIENT_TOP + 240, 4) for x in range(0, 240, 4)
                if pixel(image, x, y) == (0, 0, 0))
    return black > 0.75 * 60 * 60


# Screens opened by keys: while one is up the arrows are its own (the game's cursor stays), and after the close
# key they move the cursor again.
DIALOGS = [
    ("rules by F1, closed by Escape", ["press F1"], "press Escape", True),
    ("rules by F1, closed by Return", ["press F1"], "press Return", True),
    ("About from the menu by F10, closed by Escape", ["press F10", "press Down", "press Down", "press Return"],
     "press Escape", False),
]


def dialogs_by_keys(runner):
    for number, (name, opening, closing, rules) in enumerate(DIALOGS):
        lines = start("Left") + ["press Right", "shot board.png"] + opening + [
            "wait 100", "shot open.png", "press Right", "dump open.json", closing, "wait 100", "press Right",
            "dump closed.json", "shot closed.png"]
        dumps, folder = runner.run(f"dialog-{number}", lines)
        expect(name + " (open)", dumps["open.json"], state=IDLE, cursorCol=0)
        expect(name + " (closed)", dumps["closed.json"], state=IDLE, cursorCol=1)
        board, opened, closed = (read_png(folder / f) for f in ("board.png", "open.png", "closed.png"))
        if opened[2] == board[2] or opened[2] == closed[2]:
            fail(f"{name}: nothing was shown")
        if rules and not mostly_black(opened):
            fail(f"{name}: the screen shown is not the rules' black screen")
        if mostly_black(closed):
            fail(f"{name}: the board did not come back")
    print(f"keyboard_play: {len(DIALOGS)} screens opened and closed by keys")


# Command keys in a game, each from a Classic board with the cursor shown: what follows them in the dump.
COMMANDS = [
    ("Ctrl+N", ["press ctrl+n"], {"state": TITLE, "cursorCol": -1}),
    ("F10, Down, Return: New Game", ["press F10", "press Down", "press Return"], {"state": TITLE}),
    ("Alt alone, Down, Return: New Game", ["press Alt", "press Down", "press Return"], {"state": TITLE}),
    ("F10 then Escape closes the menu", ["press F10", "press Escape", "press Right"],
     {"state": IDLE, "cursorCol": 1}),
    ("Alt with another key is no menu key", ["press alt+Right", "press Right"], {"state": IDLE, "cursorCol": 1}),
]


def commands_by_keys(runner):
    for number, (name, keys, wanted) in enumerate(COMMANDS):
        lines = start("Left") + ["press Down"] + keys + ["wait 100", "dump after.json"]
        dumps, _ = runner.run(f"command-{number}", lines)
        expect(name, dumps["after.json"], **wanted)
    # Outside a game F1 does nothing (no rules button), and the score table goes back to the title by key.
    dumps, _ = runner.run("title-keys", ["wait 500", "press F1", "press Right", "dump title.json", "wait 5000",
                                         "dump table.json", "press Space", "dump back.json"])
    expect("F1 on the title", dumps["title.json"], state=TITLE, rightButtonDown=1)
    expect("the score table", dumps["table.json"], state=SCORE_TABLE)
    expect("Space on the score table", dumps["back.json"], state=TITLE)
    print(f"keyboard_play: {len(COMMANDS)} command keys and the title's keys checked")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    runner = Runner(args.quorble, args.out)
    classic_by_keys(runner)
    extreme_by_keys(runner)
    dialogs_by_keys(runner)
    commands_by_keys(runner)


if __name__ == "__main__":
    main()
