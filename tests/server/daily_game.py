#!/usr/bin/env python3
"""Plays a daily game of Quorble to its end headless, as a player would, and gives its share code.

The game runs in virtual time from a fixed clock, so the same day and rule set always give the same game. The
player taps every cell of the board's upper rows in turn (twice in Extreme: select, then pop) until the game is
over: a first run dumps the state after every move to find the move that ended it, and a second plays exactly that
far, enters the name at the game-over picture and quits. Usable as a module (`play`) or from the command line.
"""

import argparse
import json
import subprocess
import sys
import tempfile
from pathlib import Path

CLIENT_TOP = 26
STATE_GAME_OVER = 32
FILETIME_1970 = 116444736000000000  # 100-ns units from 1601 to 1970


def clock_of(date, seconds=43200):
    """The device clock (FILETIME) at `seconds` into a date YYYY-MM-DD (noon by default)."""
    import datetime
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    return FILETIME_1970 + (int(day.timestamp()) + seconds) * 10_000_000


def moves(extreme, rounds=8):
    for _ in range(rounds):
        for col in range(10):
            for row in range(9, -1, -1):
                x, y = 24 * col + 12, CLIENT_TOP + 24 * row + 12
                yield [f"tap {x} {y}", "wait 250", f"tap {x} {y}"] if extreme else [f"tap {x} {y}"]


def run(quorble, root, clock, extreme, lines):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        f.write("\n".join(lines) + "\n")
        script = f.name
    args = [quorble, "--headless", "--fast", "--clock", str(clock), "--root", str(root), "--script", script,
            "--daily", "extreme" if extreme else "classic"]
    done = subprocess.run(args, capture_output=True, text=True, timeout=600)
    Path(script).unlink()
    if done.returncode != 0:
        raise RuntimeError(f"quorble ended with {done.returncode}: {done.stderr}")


def play(quorble, work, date, extreme=False, name="Tester", end=True, stop_after=None):
    """Plays the day's game in a new device under `work`; returns its share code. `end=False` leaves it
    unfinished after `stop_after` moves (default 5)."""
    work = Path(work)
    root = work / "root"
    root.mkdir(parents=True, exist_ok=True)
    clock = clock_of(date)
    steps = list(moves(extreme))
    if not end:
        count = stop_after or 5
        lines = [line for step in steps[:count] for line in step + ["wait 900"]] + ["quit"]
        run(quorble, root, clock, extreme, lines)
    else:
        probe = work / "probe"
        probe.mkdir(exist_ok=True)
        lines = []
        for i, step in enumerate(steps):
            lines += step + ["wait 900", f"dump {probe}/{i}.json"]
        probe_root = work / "probe-root"
        probe_root.mkdir(exist_ok=True)
        run(quorble, probe_root, clock, extreme, lines + ["quit"])
        last = None
        for i in range(len(steps)):
            state = json.loads((probe / f"{i}.json").read_text())["state"]
            if state == STATE_GAME_OVER:
                last = i
                break
        if last is None:
            raise RuntimeError("the game did not end within the moves tried")
        lines = [line for step in steps[:last + 1] for line in step + ["wait 900"]]
        lines += ["wait 1000", f"key {name}", "press Return", "wait 500", "quit"]
        run(quorble, root, clock, extreme, lines)
    done = subprocess.run([quorble, "--root", str(root), "--last-replay"], capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 0:
        raise RuntimeError(f"--last-replay: {done.stderr}")
    return done.stdout.strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--quorble", required=True)
    ap.add_argument("--date", required=True, help="YYYY-MM-DD")
    ap.add_argument("--extreme", action="store_true")
    ap.add_argument("--unfinished", action="store_true")
    ap.add_argument("--name", default="Tester")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        print(play(args.quorble, work, args.date, args.extreme, args.name, end=not args.unfinished))
    return 0


if __name__ == "__main__":
    sys.exit(main())
