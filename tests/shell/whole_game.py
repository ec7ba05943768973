#!/usr/bin/env python3
"""Plays whole games of Quorble headless through the script driver and checks them through dumps and screenshots.

From the title (and a look at a score table) the game is started in the chosen rule set and played level by level.
The device clock starts at a fixed time and runs in virtual time, so every run of the same script plays the same
game: each round replays the script so far, reads the board of the new level from its dump, lets quorble_plan
choose that level's moves (and predict the board after each), and appends them. The last round checks every dump
against the prediction, the level figures, the score bar, the sound cues and the screenshots.

The hint timer draws from the game's generator when it finds the board idle, which would make later refills
differ from the prediction; the moves are timed so that the board is busy at every 10-second mark of the timer.
"""

import argparse
import json
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
CLIENT_TOP = 26             # the game window's client area starts below the navigation bar
HINT_PERIOD = 10000
POP_BUSY = 330              # a pop lasts 19 frames: the board is not idle for at least this long
MOVE_SETTLED = 850          # a pop and its settling are over by then
LEVEL_IDLE = 2100           # a completing pop: level screen (1400) and wipe (390) keep it busy at least this long
LEVEL_READY = 2700          # and the new board is idle by then
CLASSIC_BUTTON = (60, CLIENT_TOP + 230)
EXTREME_BUTTON = (180, CLIENT_TOP + 230)


def fail(message):
    print("whole_game: " + message, file=sys.stderr)
    sys.exit(1)


def cell_point(col, row):
    return 24 * col + 12, CLIENT_TOP + 24 * row + 12


def level_target(extreme, level):
    return 300 * level + 500 if extreme else min(50 * level + 150, 400)


def first_mark_from(t):
    return ((t + HINT_PERIOD - 1) // HINT_PERIOD) * HINT_PERIOD


class Script:
    """Script lines with the device time at which each command runs."""

    def __init__(self):
        self.lines = []
        self.now = 0

    def at(self, when, command):
        if when < self.now:
            raise ValueError(f"command '{command}' at {when} ms comes before {self.now} ms")
        if when > self.now:
            self.lines.append(f"wait {when - self.now}")
            self.now = when
        self.lines.append(command)

    def tap(self, when, point):
        self.at(when, f"tap {point[0]} {point[1]}")

    def copy(self):
        other = Script()
        other.lines = list(self.lines)
        other.now = self.now
        return other


def run(quorble, out, script, name):
    """Runs the program on a fresh device root with the script (and a final quit)."""
    root = out / "root"
    shutil.rmtree(root, ignore_errors=True)
    script_path = out / f"{name}.txt"
    script_path.write_text("\n".join(script.lines + ["quit"]) + "\n")
    result = subprocess.run([str(quorble), "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                             "--script", str(script_path)], capture_output=True, text=True, timeout=600)
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")


def read_dump(path):
    try:
        return json.loads(Path(path).read_text())
    except (OSError, ValueError) as error:
        fail(f"cannot read the dump {path}: {error}")


def plan(planner, dump, max_moves, lowest=False):
    """The planner's moves for the rest of the level: (move, predicted board, points) tuples. With `lowest`, the
    moves worth least, which lead to the end of the game."""
    mode = "extreme" if dump["extremeMode"] else "classic"
    args = [str(planner), mode, str(dump["randomState"]), str(dump["dropCounter"]), str(dump["levelPoints"]),
            str(dump["levelTarget"]), str(max_moves)] + (["lowest"] if lowest else [])
    result = subprocess.run(args, input=" ".join(str(v) for v in dump["board"]), capture_output=True, text=True,
                            timeout=60)
    if result.returncode != 0:
        fail(f"quorble_plan failed: {result.stderr.strip()}")
    lines = result.stdout.splitlines()
    moves = []
    for i in range(0, len(lines), 3):
        words = lines[i].split()
        board = [int(v) for v in lines[i + 1].split()[1:]]
        moves.append((words, board))
    return moves


def next_pop(idle_from, earliest, gap):
    """The time of the next pop: as early as allowed, unless it must cover the next mark of the hint timer."""
    mark = first_mark_from(idle_from)
    if earliest > mark:
        raise ValueError(f"no pop can cover the hint timer at {mark} ms (earliest {earliest} ms)")
    if mark >= earliest + POP_BUSY and earliest + gap > mark:
        return max(earliest, mark - 200)
    return earliest


def add_move(script, words, when, extreme):
    """Appends the taps of one move whose popping tap comes at `when`."""
    if words[0] == "swap":
        c1, r1, c2, r2 = (int(w) for w in words[1:5])
        col, row = int(words[6]), int(words[7])
        script.tap(when - 750, cell_point(c2, r2))  # select
        script.tap(when - 550, cell_point(c1, r1))  # the neighbour: the swap
        script.tap(when - 250, cell_point(col, row))
    else:
        col, row = int(words[1]), int(words[2])
        if extreme:
            script.tap(when - 250, cell_point(col, row))
    script.tap(when, cell_point(col, row))
    return int(words[-1])


# ---- PNG reading (the device writes 8-bit RGB) -------------------------------------------------------------

def read_png(path):
    data = Path(path).read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                fail(f"{path}: expected 8-bit RGB")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 3] if x >= 3 else 0
            b = previous[x]
            c = previous[x - 3] if x >= 3 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def pixel(image, x, y):
    row = image[2][y]
    return tuple(row[3 * x:3 * x + 3])


def region_differs(a, b, top, bottom):
    return any(a[2][y] != b[2][y] for y in range(top, bottom))


def check_board_picture(path, board):
    """Every bubble of a value shows the same centre colour, different values different ones, empty is black."""
    image = read_png(path)
    colours = {}
    for col in range(10):
        for row in range(10):
            value = board[col * 10 + row]
            x, y = cell_point(col, row)
            seen = pixel(image, x, y)
            if value < 0:
                if seen != (0, 0, 0):
                    fail(f"{path}: empty cell ({col}, {row}) is {seen}, not black")
                continue
            colours.setdefault(value, set()).add(seen)
    for value, seen in colours.items():
        if len(seen) != 1:
            fail(f"{path}: bubbles of value {value} show different centre colours {seen}")
    shown = [next(iter(s)) for s in colours.values()]
    if len(set(shown)) != len(shown):
        fail(f"{path}: two cell values look alike: {colours}")


# ---- The game ----------------------------------------------------------------------------------------------

def play(args):
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    extreme = args.mode == "extreme"
    gap = 1600 if extreme else 1000
    pre = 750 if extreme else 0

    script = Script()
    script.at(1000, f"shot {out}/title.png")
    script.at(6000, f"shot {out}/score-table.png")  # the screens alternate every 5 seconds
    script.at(6000, f"dump {out}/score-table.json")
    script.tap(6000, (120, CLIENT_TOP + 120))       # back to the title
    start = 6500
    script.tap(start, EXTREME_BUTTON if extreme else CLASSIC_BUTTON)
    script.at(start + 600, f"shot {out}/level-1.png")
    idle_from = start + 1790
    ready = start + 2100
    script.at(ready, f"dump {out}/level-1.json")

    expected = []   # (dump path, predicted board, level points, level)
    level_starts = [(1, out / "level-1.json", out / "level-1.png")]
    level = 1
    ended = None    # the board the last move leaves, once the script plays to the end of the game
    while True:
        run(args.quorble, out, script, f"round-{level}" if ended is None else "round-end")
        start_dump = read_dump(out / f"level-{level}.json")
        if start_dump["level"] != level or start_dump["state"] != 1:
            fail(f"level {level} did not start: {json.dumps({k: start_dump[k] for k in ('state', 'level')})}")
        finishing = level > args.levels
        if ended is not None or (finishing and not args.to_end):
            break
        moves = plan(args.planner, start_dump, 400, lowest=finishing)
        if not moves:
            fail(f"level {level}: no move on the new board")
        points = start_dump["levelPoints"]
        target = start_dump["levelTarget"]
        earliest = ready + 100 + pre
        for index, (words, board) in enumerate(moves):
            gained = int(words[-1])
            completes = points + gained >= target
            when = next_pop(idle_from, earliest, gap)
            if completes:
                mark = first_mark_from(when + LEVEL_IDLE)
                if mark < when + LEVEL_READY + 100 + pre + POP_BUSY:
                    when = mark - (LEVEL_IDLE - 100)
            add_move(script, words, when, extreme)
            points += gained
            if index == 2:
                script.at(when + 150, f"shot {out}/mid-pop-{level}.png")
            if completes:
                script.at(when + 1000, f"shot {out}/level-{level + 1}.png")
                level += 1
                ready = when + LEVEL_READY
                script.at(ready, f"dump {out}/level-{level}.json")
                level_starts.append((level, out / f"level-{level}.json", out / f"level-{level}.png"))
                idle_from = when + LEVEL_IDLE
                break
            if finishing and index == len(moves) - 1:
                ended = (board, points, level)
                end_of_game(script, out, when)
                break
            dump = out / f"move-{level}-{index}.json"
            script.at(when + MOVE_SETTLED, f"dump {dump}")
            if index == 0:
                script.at(when + MOVE_SETTLED, f"shot {out}/board-{level}.png")
            expected.append((dump, board, points, level))
            idle_from = when + POP_BUSY
            earliest = when + gap
        else:
            fail(f"level {level}: the game ended before the target ({points} of {target} points)")

    check(out, expected, level_starts, extreme, args.levels)
    if ended is not None:
        check_end(out, ended, extreme)


def end_of_game(script, out, when):
    """After the last pop: the game-over picture, the name dialog, a name typed and the score table."""
    # The name dialog follows the game-over picture by half a second, the picture the pop by a third of one.
    script.at(when + 500, f"shot {out}/game-over.png")
    script.at(when + 1500, f"dump {out}/game-over.json")
    script.at(when + 2000, f"shot {out}/name-dialog.png")
    script.at(when + 2000, "key Tester")
    script.at(when + 2000, "press Return")
    script.at(when + 2700, f"shot {out}/final-table.png")
    script.at(when + 2700, f"dump {out}/final-table.json")


def check_end(out, ended, extreme):
    board, points, level = ended
    over = read_dump(out / "game-over.json")
    if (over["state"], over["level"], over["levelPoints"], over["board"]) != (32, level, points, board):
        fail(f"no game over on the predicted board: state {over['state']} level {over['level']} "
             f"points {over['levelPoints']}")
    final = over["totalPoints"] + over["levelPoints"]
    table = read_dump(out / "final-table.json")
    prefix = "extreme" if extreme else "classic"
    scores, names = over[prefix + "Scores"], over[prefix + "Names"]
    place = next((i for i, score in enumerate(scores) if score <= final), None)
    if place is not None:  # a new entry goes above an equal score and pushes the last one out
        scores, names = scores[:place] + [final] + scores[place:9], names[:place] + ["Tester"] + names[place:9]
    if (table["state"], table["extremeMode"], table["totalPoints"]) != (128, int(extreme), final) or \
            table[prefix + "Scores"] != scores or table[prefix + "Names"] != names:
        fail(f"the score table after the game: state {table['state']}, {table[prefix + 'Scores']}, expected "
             f"{final} points as 'Tester' at place {place}")
    pictures = [read_png(out / f"{name}.png") for name in ("game-over", "name-dialog", "final-table")]
    for a, b in zip(pictures, pictures[1:]):
        if not region_differs(a, b, CLIENT_TOP, CLIENT_TOP + 268):
            fail("the game-over picture, the name dialog and the score table do not follow one another")
    print(f"whole_game: the game ended at level {level} with {final} points, filed at place "
          f"{'none' if place is None else place + 1}")


def check(out, expected, level_starts, extreme, levels):
    for dump_path, board, points, level in expected:
        dump = read_dump(dump_path)
        if dump["board"] != board:
            fail(f"{dump_path.name}: the board differs from the rules' prediction")
        if dump["state"] != 1 or dump["level"] != level or dump["levelPoints"] != points:
            fail(f"{dump_path.name}: state {dump['state']} level {dump['level']} points {dump['levelPoints']}, "
                 f"expected idle, level {level}, {points} points")
        bar = dump["scoreBar"]
        if bar["barPoints"] != points or bar["shownTotal"] != dump["totalPoints"] + points:
            fail(f"{dump_path.name}: the score bar shows {bar}")
    total = 0
    for level, dump_path, _ in level_starts:
        dump = read_dump(dump_path)
        target = level_target(extreme, level)
        if dump["levelTarget"] != target or dump["scoreBar"]["target"] != target or dump["levelPoints"] != 0:
            fail(f"{dump_path.name}: target {dump['levelTarget']} / bar {dump['scoreBar']}, expected {target}")
        if dump["totalPoints"] < total or dump["scoreBar"]["shownTotal"] != dump["totalPoints"]:
            fail(f"{dump_path.name}: total {dump['totalPoints']} after {total}")
        total = dump["totalPoints"]
        if dump["extremeMode"] != (1 if extreme else 0):
            fail(f"{dump_path.name}: wrong rule set")

    last = read_dump(level_starts[-1][1])
    started = [s["id"] for s in last["sounds"] if s["kind"] == "started"]
    asked = [s["id"] for s in last["sounds"] if s["kind"] != "stopped"]
    if 125 not in started:
        fail("the new game's cue did not play")
    for level in range(2, levels + 2):
        cue = 138 + (level - 1) % 3
        if cue not in started:
            fail(f"the cue {cue} of level {level} did not play")
    if 111 not in asked or not ({124, 142} & set(asked)):
        fail("no tap or pop cue was asked for")

    table = read_dump(out / "score-table.json")
    if table["state"] != 128 or table["extremeMode"] != 1:
        fail("the title did not give way to the Extreme score table after 5 seconds")

    title, scores = read_png(out / "title.png"), read_png(out / "score-table.png")
    if not region_differs(title, scores, CLIENT_TOP, CLIENT_TOP + 268):
        fail("the title and the score table look the same")
    for level in range(1, levels + 1):
        check_board_picture(out / f"board-{level}.png", read_dump(out / f"move-{level}-0.json")["board"])
        board_picture = read_png(out / f"board-{level}.png")
        if not region_differs(read_png(out / f"mid-pop-{level}.png"), board_picture, CLIENT_TOP, CLIENT_TOP + 240):
            fail(f"level {level}: the board mid-pop looks like the board at rest")
        if not region_differs(read_png(out / f"level-{level}.png"), board_picture, CLIENT_TOP, CLIENT_TOP + 268):
            fail(f"level {level}: the level screen looks like the board")
    if not region_differs(read_png(out / "level-1.png"), read_png(out / "level-2.png"), CLIENT_TOP, CLIENT_TOP + 268):
        fail("levels 1 and 2 show the same level screen")
    print(f"whole_game: {'Extreme' if extreme else 'Classic'} played to level {levels + 1}, "
          f"{len(expected)} moves checked, total {total}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--planner", required=True)
    parser.add_argument("--mode", choices=["classic", "extreme"], required=True)
    parser.add_argument("--levels", type=int, default=2, help="levels to finish")
    parser.add_argument("--to-end", action="store_true",
                        help="then play the moves worth least to the end of the game, the name entry and the table")
    parser.add_argument("--out", required=True)
    play(parser.parse_args())


if __name__ == "__main__":
    main()
