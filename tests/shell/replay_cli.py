#!/usr/bin/env python3
"""Replays from the command line: a game played headless is printed, verified, replayed by quorble-sim and watched.

A Classic game is played from the title, quit and resumed; its code (--last-replay) must verify (--verify) to the
score and level the game's own dump shows, quorble-sim must replay it to the same, and watching it (--replay) must
end on the same board. A table of damaged codes is refused with exit status 2. The daily board is the same for two
players on one day and another the next day, and its code says so; --verify says whether a code may stand on its
day's board. A game that ends with a high score keeps its
replay for --replay-score.
"""

import argparse
import base64
import json
import random
import shutil
import struct
import subprocess
import sys
import zlib
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from whole_game import CLOCK, cell_point  # noqa: E402

DAY = 864000000000  # 100-ns ticks in a day


def fail(message):
    print("replay_cli: " + message, file=sys.stderr)
    sys.exit(1)


def run(args, timeout=300):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout)


def play(quorble, out, root, name, lines, clock=CLOCK, extra=(), end="quit"):
    script = out / f"{name}.txt"
    script.write_text("\n".join(lines + [end]) + "\n")
    result = run([quorble, "--headless", "--fast", "--clock", str(clock), "--root", str(root),
                  "--script", str(script), *extra])
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")
    return result


def taps(count, seed):
    rng = random.Random(seed)
    lines = []
    for i in range(count):
        x, y = cell_point(rng.randrange(10), rng.randrange(10))
        lines += [f"tap {x} {y}", "wait 1500"]
        if i % 7 == 3:
            lines.append("wait 21000")  # idle long enough for the hint search to run twice
    return lines


def verify(quorble, code):
    return run([quorble, "--verify", code])


def fields(text):
    return dict(line.split(": ", 1) for line in text.strip().splitlines())


def recoded(code, change):
    """The code's bytes changed by `change`, with the checksum made right again."""
    data = bytearray(base64.urlsafe_b64decode(code + "=" * (-len(code) % 4)))
    change(data)
    data[-4:] = struct.pack("<I", zlib.crc32(bytes(data[:-4])))
    return base64.urlsafe_b64encode(bytes(data)).decode().rstrip("=")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    quorble = args.quorble

    # A Classic game from the title, quit and resumed the next run.
    root = out / "root"
    play(quorble, out, root, "first-run", ["tap 60 260", "wait 3000"] + taps(20, 1))
    play(quorble, out, root, "second-run", ["wait 2000"] + taps(12, 2) + [f"dump {out}/played.json"],
         clock=CLOCK + DAY // 24)
    played = json.loads((out / "played.json").read_text())
    if played["state"] not in (1, 8, 32):
        fail(f"the resumed game is not on its board: state {played['state']}")
    printed = run([quorble, "--root", str(root), "--last-replay"])
    code = printed.stdout.strip()
    if printed.returncode != 0 or not code or "\n" in code:
        fail(f"--last-replay printed no code: {printed.returncode} {printed.stderr.strip()}")
    ended = played["state"] == 32
    if not ended and "unfinished" not in printed.stderr:
        fail("--last-replay did not say that the game is unfinished")
    (out / "code.txt").write_text(code + "\n")

    score = played["totalPoints"] + played["levelPoints"]
    checked = verify(quorble, str(out / "code.txt"))
    if checked.returncode != 0:
        fail(f"--verify refused the game's own code: {checked.stderr.strip()}")
    f = fields(checked.stdout)
    if (f["rule set"], int(f["levels"]), int(f["final score"]), f["ended"].startswith("yes")) != \
            ("Classic", played["level"], score, ended):
        fail(f"--verify does not match the game: {f} vs level {played['level']} score {score}")

    sim = subprocess.run([args.sim], input=f"replay {code}\nprint\n", capture_output=True, text=True, timeout=60)
    first = sim.stdout.splitlines()[0] if sim.stdout else ""
    if sim.returncode != 0 or first != f"classic score {score} level {played['level']} ended " \
                                        f"{'yes' if ended else 'no'} moves {f['moves']}":
        fail(f"quorble-sim does not match the game: '{first}' {sim.stderr.strip()}")

    watch_root = out / "watch-root"
    # The stylus does nothing while watching (a tap, a drag, the title's place); Escape ends it.
    play(quorble, out, watch_root, "watch", ["wait 120000", "tap 12 38", "down 36 38", "move 60 38", "up 60 38",
                                             "tap 60 260", "wait 3000", f"dump {out}/watched.json"],
         extra=("--replay", code, "--speed", "8"), end="press Escape")
    play(quorble, out, watch_root, "watch-done", ["wait 2000"], extra=("--replay", code), end="tap 220 12")
    watched = json.loads((out / "watched.json").read_text())
    if watched["board"] != played["board"] or watched["totalPoints"] + watched["levelPoints"] != score:
        fail("watching the replay did not end on the game's board and score")
    if (watch_root / "lastgame.dat").exists() or (watch_root / "scores.dat").exists():
        fail("watching a replay wrote the watcher's files")

    # Damaged and foreign codes: refused with a message and exit status 2, by --verify and --replay alike.
    changed = code[:len(code) // 2] + ("A" if code[len(code) // 2] != "A" else "B") + code[len(code) // 2 + 1:]
    rng = random.Random(5)
    hostile = {
        "a changed move": (changed, "checksum"),
        "a truncated code": (code[:(len(code) - 5) // 4 * 4], "checksum"),  # whole bytes, so only the sum tells
        "a wrong version": (recoded(code, lambda d: d.__setitem__(0, 9)), "format 9"),
        "an edited score": (recoded(code, lambda d: d.__setitem__(2, d[2] ^ 1)), "claims"),
        "random bytes": ("".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
                                 for _ in range(200)), "format"),
        "a missing file": (str(out / "no-such-code.txt"), "cannot read"),
    }
    for what, (text, message) in hostile.items():
        for option in ("--verify", "--replay"):
            result = run([quorble, option, text, "--headless", "--fast"] if option == "--replay"
                         else [quorble, option, text])
            if result.returncode != 2 or message not in result.stderr or "refused" not in result.stderr:
                fail(f"{option} with {what}: exit {result.returncode}, '{result.stderr.strip()}'")

    # The daily board: the same for two players on one day, another the next day; its code carries the date.
    boards = []
    for name, clock in (("daily-a", CLOCK + DAY // 3), ("daily-b", CLOCK + DAY // 2), ("daily-c", CLOCK + DAY)):
        play(quorble, out, out / name, name, ["wait 3000", f"dump {out}/{name}.json"], clock=clock,
             extra=("--daily",))
        dump = json.loads((out / f"{name}.json").read_text())
        if (dump["state"], dump["level"], dump["extremeMode"]) != (1, 1, 0):
            fail(f"--daily did not start a Classic game at once: state {dump['state']}")
        boards.append(dump["board"])
    if boards[0] != boards[1] or boards[0] == boards[2]:
        fail("the daily board is not the same on one day and another on the next")
    daily = run([quorble, "--root", str(out / "daily-a"), "--last-replay"]).stdout.strip()
    f = fields(verify(quorble, daily).stdout)
    if f.get("daily board") != "2024-01-01":
        fail(f"the daily game's code does not say its date: {f}")
    # Whether a code may stand on its day's board is said on a line of its own, as of the device clock's today.
    judged = {
        "an ordinary game": (code, (), "no, it is not a game of a day's board"),
        "an unfinished daily game": (daily, (), "no, the game has not ended"),
        "a daily game dated after the clock's today": (daily, ("--clock", str(CLOCK - DAY)), "is after today"),
    }
    for what, (text, extra, said) in judged.items():
        f = fields(run([quorble, "--verify", text, *extra]).stdout)
        if said not in f.get("day's board", "") or len(f.get("game key", "")) != 64:
            fail(f"--verify of {what}: {f}")

    # A game that ends with a high score keeps its replay for the table's place.
    score_root = out / "score-root"
    score_root.mkdir()
    board = [0 if row == 0 and col >= 8 else 1 + (col + 2 * row) % 4 for col in range(10) for row in range(10)]
    (score_root / "save.dat").write_bytes(struct.pack("<iiii", 300, 10, 0, 2) + bytes(v & 0xFF for v in board))
    x, y = cell_point(8, 0)
    play(quorble, out, score_root, "high-score", ["wait 1000", f"tap {x} {y}", "wait 1500", "key Tester",
                                                  "press Return", "wait 500"])
    watch_script = out / "score-watch.txt"
    watch_script.write_text(f"wait 5000\ndump {out}/score-watch.json\nquit\n")
    watched = run([quorble, "--headless", "--fast", "--root", str(score_root), "--replay-score", "classic", "8",
                   "--script", str(watch_script)])
    if watched.returncode != 0:
        fail(f"--replay-score classic 8 failed: {watched.returncode} {watched.stderr.strip()}")
    shown = json.loads((out / "score-watch.json").read_text())
    if shown["totalPoints"] + shown["levelPoints"] != 312 or shown["state"] != 32:
        fail(f"--replay-score did not show the 312-point game to its end: state {shown['state']}")
    missing = run([quorble, "--headless", "--fast", "--root", str(score_root), "--replay-score", "classic", "1",
                   "--script", str(watch_script)])
    if missing.returncode != 2 or "no replay is kept" not in missing.stderr:
        fail(f"--replay-score for a place without a replay: exit {missing.returncode} '{missing.stderr.strip()}'")
    print(f"replay_cli: a {len(code)}-character code verified, replayed by quorble-sim and watched; "
          f"{len(hostile)} damaged codes refused; the daily board holds")


if __name__ == "__main__":
    main()
