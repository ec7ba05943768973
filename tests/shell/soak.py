#!/usr/bin/env python3
"""A random player soaks the game headless: every event checked through the state dump.

Run after run on one device root (so each quit saves the game in progress and the next run resumes it), a seeded
random player taps and drags on the board (now and then sweeping every cell with taps, or with swaps and taps, so
that games of both rule sets run to their end), starts games in both rule sets from the title, waits for hints and
for the screen cycle, asks for New Game in whatever state the game is in, opens and closes the menu, the About box
and the rules (each leaves a paint request behind), switches the language between English and a pack, toggles the
sound, types names and presses keys. After every event the dump is checked: a valid state, cells, selection and
hint in range, the points and the score bar consistent, the score tables in order. The figures (runs, events, games
started, resumed, ended and left per rule set) are printed at the end; a failed check names the seed, the run and
the event, and keeps the run's script and the root it started from.
"""

import argparse
import json
import random
import shutil
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from whole_game import CLOCK, CLIENT_TOP, cell_point, level_target  # noqa: E402

STATES = {1, 2, 4, 8, 16, 32, 64, 128, 256}
IN_GAME = {1, 2, 4, 8, 16, 64}
GAME_OVER = 32
GAME_BUTTON = (20, 307)          # the menu bar's "Game" drop-down
SOUND_BUTTON = (50, 307)
RULES_BUTTON = (79, 307)
MENU_NEW_GAME = (30, 219)        # items of the Game menu, opened above the bar
MENU_ABOUT = (30, 243)
MENU_LANGUAGE = (30, 268)
LANGUAGE_ITEMS = [(110, 268), (110, 284)]  # English, then the pack
ABOUT_OK = (103, 193)
DONE_BUTTON = (220, 13)          # the navigation bar's Done, shown by the rules dialogs
TITLE_BUTTONS = [(60, CLIENT_TOP + 230), (180, CLIENT_TOP + 230)]  # Classic, Extreme
PACK_LANGUAGE = 0x407


def fail(message):
    print("soak: " + message, file=sys.stderr)
    sys.exit(1)


def random_cell(rng):
    return cell_point(rng.randrange(10), rng.randrange(10))


def tap(point):
    return f"tap {point[0]} {point[1]}"


def drag(rng):
    col, row = rng.randrange(10), rng.randrange(10)
    dc, dr = rng.choice([(1, 0), (-1, 0), (0, 1), (0, -1)])
    x, y = cell_point(col, row)
    tx, ty = cell_point(col + dc, row + dr)
    return [f"down {x} {y}", f"move {(x + tx) // 2} {(y + ty) // 2}", f"move {tx} {ty}", f"up {tx} {ty}",
            f"wait {rng.choice([0, 300, 900])}"]


def name_entry(rng):
    # A name for the high-score dialog when it shows; elsewhere the keys go to the game window.
    name = "".join(rng.choice("abcXYZ 19") for _ in range(rng.randrange(0, 40)))
    return ([f"key {name}"] if name.strip() else []) + ["press Return", "wait 100"]


def sweep(rng):
    """Every cell in a random order, tapped twice (in Extreme the second tap pops what the first selected)."""
    cells = [(col, row) for col in range(10) for row in range(10)]
    rng.shuffle(cells)
    return [[tap(cell_point(col, row)), tap(cell_point(col, row)), f"wait {rng.choice([300, 700, 900])}"]
            for col, row in cells]


def swap_sweep(rng):
    """Every cell in a random order dragged onto a neighbour, then the cell it landed on tapped twice."""
    cells = [(col, row) for col in range(10) for row in range(10)]
    rng.shuffle(cells)
    out = []
    for col, row in cells:
        dc, dr = rng.choice([(1, 0), (0, 1), (-1, 0), (0, -1)])
        x, y = cell_point(col, row)
        tx, ty = cell_point(col + dc, row + dr)
        out.append([f"down {x} {y}", f"move {tx} {ty}", f"up {tx} {ty}", "wait 500", tap((tx, ty)), tap((tx, ty)),
                    "wait 700"])
    return out


def new_game(rng):
    return [tap(GAME_BUTTON), tap(MENU_NEW_GAME), f"wait {rng.choice([0, 500, 2500])}"]


# Player actions as script lines, with their weights; a dump follows each.
EVENTS = [
    (60, lambda rng: [tap(random_cell(rng)), f"wait {rng.choice([0, 50, 400, 900, 1500])}"]),
    (14, drag),
    (2, sweep),
    (2, swap_sweep),
    (6, lambda rng: [tap(rng.choice(TITLE_BUTTONS)), f"wait {rng.choice([100, 2500])}"]),
    (4, lambda rng: [f"wait {rng.choice([200, 1000, 3000, 6000, 11000])}"]),
    (1, new_game),
    (2, lambda rng: [tap(GAME_BUTTON), tap(random_cell(rng))]),  # the menu closed again
    (1, lambda rng: [tap(GAME_BUTTON), tap(MENU_ABOUT), f"wait {rng.choice([0, 700])}", tap(ABOUT_OK)]),
    (1, lambda rng: [tap(RULES_BUTTON), f"wait {rng.choice([0, 700])}", tap(DONE_BUTTON)]),
    (1, lambda rng: [tap(GAME_BUTTON), tap(MENU_LANGUAGE), tap(rng.choice(LANGUAGE_ITEMS))]),
    (1, lambda rng: [tap(SOUND_BUTTON)]),
    (6, name_entry),
    (1, lambda rng: [f"press {rng.choice(['Escape', 'BackSpace', 'Left', 'Space', 'F11', 'Tab'])}"]),
]


def events(rng, new_game_weight):
    """One player action, or a sweep of many, each as script lines."""
    weights = [new_game_weight if make is new_game else w for w, make in EVENTS]
    make = rng.choices([make for _, make in EVENTS], weights)[0]
    return make(rng) if make in (sweep, swap_sweep) else [make(rng)]


def check(dump, where):
    def bad(what):
        fail(f"{where}: {what}: {json.dumps({k: v for k, v in dump.items() if k != 'sounds'})}")

    state = dump["state"]
    if state not in STATES:
        bad(f"state {state}")
    board = dump["board"]
    if len(board) != 100 or any(v < -1 or v > 6 for v in board):
        bad("a cell out of range")
    if dump["extremeMode"] not in (0, 1) or dump["soundOn"] not in (0, 1):
        bad("rule set or sound switch out of range")
    for key in ("selCol", "selRow", "hintCol", "hintRow"):
        if not -1 <= dump[key] <= 9:
            bad(f"{key} out of range")
    if dump["languageId"] not in (0, PACK_LANGUAGE):
        bad("language")
    if dump["popupCount"] < 0 or dump["pendingPoints"] < 0:
        bad("popups or pending points")
    for table in ("extremeScores", "classicScores"):
        scores = dump[table]
        if len(scores) != 10 or any(a < b for a, b in zip(scores, scores[1:])):
            bad(f"{table} out of order")
    for names in ("extremeNames", "classicNames"):
        if len(dump[names]) != 10 or any(len(n) > 31 for n in dump[names]):
            bad(f"{names} too long")
    if state in IN_GAME:
        level, extreme = dump["level"], dump["extremeMode"]
        if level < 1 or dump["levelPoints"] < 0 or dump["totalPoints"] < 0:
            bad("level or points out of range")
        if state != 64 and dump["levelTarget"] != level_target(extreme, level):
            bad("the level's target")
    if state == 1:
        bar = dump["scoreBar"]
        expected = {"target": dump["levelTarget"], "barPoints": dump["levelPoints"],
                    "shownTotal": dump["totalPoints"] + dump["levelPoints"]}
        if bar != expected:
            bad(f"the score bar shows {bar}, expected {expected}")
        if dump["levelPoints"] >= dump["levelTarget"]:
            bad("an idle level past its target")
        if not dump["extremeMode"] and any(v in (5, 6) for v in board):
            bad("black bubbles or bombs in Classic")


def summary(seed, run, totals):
    figures = "; ".join(f"{what} Classic {totals[what][0]}, Extreme {totals[what][1]}"
                        for what in ("started", "resumed", "ended", "left"))
    return (f"soak: seed {seed}: {run} runs ({totals['exits']} ended by the player from the menu), "
            f"{totals['events']} events checked; games {figures}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--pack", required=True, help="a language pack file, installed as mui.0407.dll")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--runs", type=int, default=4)
    parser.add_argument("--events", type=int, default=150, help="events per run")
    parser.add_argument("--games", type=int, default=0, help="keep running until this many games have ended")
    parser.add_argument("--new-game-weight", type=float, default=1.0,
                        help="how often New Game is asked for, against 98 for everything else")
    parser.add_argument("--run-timeout", type=int, default=300, help="seconds one run may take in real time")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    root = out / "root"
    root.mkdir(parents=True)
    # No installer key: the installation folder is the root, where the pack is looked for.
    shutil.copyfile(args.pack, root / f"mui.{PACK_LANGUAGE:04X}.dll")

    totals = {"events": 0, "exits": 0, "started": [0, 0], "resumed": [0, 0], "ended": [0, 0], "left": [0, 0]}
    run = 0
    while run < args.runs or sum(totals["ended"]) < args.games:
        lines, dumps = [], []
        while len(dumps) < args.events:
            for one in events(rng, args.new_game_weight):
                lines += one
                dumps.append(out / f"d{len(dumps)}.json")
                lines.append(f"dump {dumps[-1]}")
        lines.append(rng.choice(["quit", "press ctrl+q"]))
        script = out / "run.txt"
        script.write_text("\n".join(lines) + "\n")
        # Each run starts at a later device time, so its boards differ from the last run's.
        clock = CLOCK + run * 864_000_000_000
        command = [args.quorble, "--headless", "--fast", "--clock", str(clock), "--root", str(root),
                   "--script", str(script)]
        for path in dumps:  # a dump left by an earlier run must not stand in for a missing one
            path.unlink(missing_ok=True)
        # The root as this run found it, so that a failing run can be replayed by hand.
        shutil.rmtree(out / "root-before-run", ignore_errors=True)
        shutil.copytree(root, out / "root-before-run")
        try:
            result = subprocess.run(command, capture_output=True, text=True, timeout=args.run_timeout)
        except subprocess.TimeoutExpired:
            shutil.copyfile(script, out / f"failed-run-{run}.txt")
            fail(f"seed {args.seed} run {run}: quorble did not end within {args.run_timeout} s ({' '.join(command)})")
        if result.returncode != 0:
            shutil.copyfile(script, out / f"failed-run-{run}.txt")
            fail(f"seed {args.seed} run {run}: quorble exited with {result.returncode}: {result.stderr.strip()}")
        written = [path.exists() for path in dumps]
        ended_early = written.index(False) if False in written else len(dumps)
        if any(written[ended_early:]):
            shutil.copyfile(script, out / f"failed-run-{run}.txt")
            fail(f"seed {args.seed} run {run}: dump {ended_early} is missing, later ones are not")
        if ended_early < len(dumps):
            # The player ended the program before the script did: a tap or a drag may choose the Game menu's
            # Exit while the menu is open, and that is the only way out before the script's own quit.
            last = lines.index(f"dump {dumps[ended_early - 1]}") if ended_early else -1
            between = lines[last + 1:lines.index(f"dump {dumps[ended_early]}")]
            if not any(line.startswith(("tap ", "up ")) for line in between):
                shutil.copyfile(script, out / f"failed-run-{run}.txt")
                fail(f"seed {args.seed} run {run}: the program ended before dump {ended_early} with no input to end it")
            totals["exits"] += 1
            dumps = dumps[:ended_early]
        active = False  # a game is being played (started or resumed) and has not ended or been left yet
        for index, path in enumerate(dumps):
            dump = json.loads(path.read_text())
            check(dump, f"seed {args.seed} run {run} event {index}")
            state, extreme = dump["state"], dump["extremeMode"]
            if state in IN_GAME and not active:
                active = True
                totals["resumed" if index == 0 else "started"][extreme] += 1
            elif active and (state == GAME_OVER or dump["gameOverHandled"]):
                active = False
                totals["ended"][extreme] += 1
            elif active and state not in IN_GAME:
                active = False
                totals["left"][extreme] += 1
        totals["events"] += len(dumps)
        run += 1

        if run % 50 == 0:  # the long soak runs for an hour or more: a line now and then shows how far it is
            print(summary(args.seed, run, totals), file=sys.stderr, flush=True)

    print(summary(args.seed, run, totals))


if __name__ == "__main__":
    main()
