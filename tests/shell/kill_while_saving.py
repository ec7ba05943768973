#!/usr/bin/env python3
"""The program killed (SIGKILL) at every point where it changes a data file, in several kinds of save.

A preloaded library counts the calls that change files in the device root (writes, flushes, closes, renames,
removals, creations). One clean run of each scenario counts them and records every version each data file takes;
then the scenario runs again from the same files once for every point, killed just before it. After each kill,
"scores.dat", "save.dat" and the registry file must each be absent only where that was a state of the clean run,
or a whole version (the one before the run, or one the run wrote); and the next start must work.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from game_over import no_groups, save_bytes  # noqa: E402
from whole_game import CLOCK, CLASSIC_BUTTON, EXTREME_BUTTON  # noqa: E402

DATA_FILES = ("scores.dat", "save.dat", "Windows/registry.reg")


def fail(message):
    print("kill_while_saving: " + message, file=sys.stderr)
    sys.exit(1)


def score_bytes(seed):
    scores = struct.pack("<20i", *[5000 - 100 * i - seed for i in range(20)])
    names = b"".join(f"Keeper {i:02}".encode("utf-16-le").ljust(64, b"\0") for i in range(20))
    return scores + names + bytes([1, 0, 0, 0])


REGISTRY = '[SOFTWARE]\n[SOFTWARE\\Brellix]\n[SOFTWARE\\Brellix\\Quorble]\n"Lang"=dword:00000000\n'


def scenarios():
    """(name, files before the run, script lines)."""
    dead_board = [no_groups(col, row) for col in range(10) for row in range(10)]
    yield ("first start, a game quit half-way", {}, [
        "wait 300", f"tap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}", "wait 3000", "quit"])
    yield ("a game over filed and named, then quit", {
        "scores.dat": score_bytes(0),
        "save.dat": save_bytes(4000, 40, 0, 3, dead_board),
        "Windows/registry.reg": REGISTRY.encode(),
    }, ["wait 2000", "key Kim", "press Return", "wait 1000", "quit"])
    yield ("a resumed game quit again", {
        "scores.dat": score_bytes(7),
        "save.dat": save_bytes(100, 20, 1, 2, [(col + row) % 5 for col in range(10) for row in range(10)]),
        "Windows/registry.reg": REGISTRY.encode(),
    }, ["wait 1500", "quit"])
    yield ("an Extreme game over (all black) filed and named", {
        "scores.dat": score_bytes(11),
        "save.dat": save_bytes(6000, 0, 1, 9, [5] * 100),
        "Windows/registry.reg": REGISTRY.encode(),
    }, ["wait 2000", "key Lee", "press Return", "wait 1000", "quit"])
    yield ("a game quit over damaged files and a stray temporary", {
        "scores.dat": score_bytes(5)[:300],
        "save.dat": b"short",
        "scores.dat~k3j9qa.dat": b"left by an earlier kill",
        "Windows/registry.reg": b"[SOFTWARE\\Brellix\n\x00\xff garbage",
    }, ["wait 300", f"tap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}", "wait 3000", "quit"])
    yield ("a game over whose name entry is cancelled, then quit", {
        "scores.dat": score_bytes(9),
        "save.dat": save_bytes(3000, 5, 0, 4, dead_board),
    }, ["wait 2000", "key Zed", "press Escape", "wait 1000", "quit"])
    yield ("a new game from the title over old files", {
        "scores.dat": score_bytes(3),
        "Windows/registry.reg": REGISTRY.encode(),
    }, ["wait 300", f"tap {EXTREME_BUTTON[0]} {EXTREME_BUTTON[1]}", "wait 3000", "quit"])


class Runner:
    def __init__(self, quorble, preload, out):
        self.quorble, self.preload, self.out = quorble, preload, out
        self.runs = 0
        self.seconds = 0.0

    def run(self, root, script, env_extra, timeout=120):
        env = {name: value for name, value in os.environ.items() if not name.startswith("QUORBLE_KILL_")}
        # The preloaded library comes ahead of a sanitizer's runtime, which it would otherwise refuse.
        asan = env.get("ASAN_OPTIONS", "")
        env.update({"LD_PRELOAD": str(self.preload), "QUORBLE_KILL_ROOT": str(root.resolve()),
                    "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"})
        env.update(env_extra)
        started = time.monotonic()
        result = subprocess.run([self.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                                 "--script", str(script)], env=env, capture_output=True, text=True, timeout=timeout)
        self.runs += 1
        self.seconds += time.monotonic() - started
        return result


def place(root, files):
    shutil.rmtree(root, ignore_errors=True)
    root.mkdir(parents=True)
    for name, data in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_bytes(data)


def allowed_versions(files, record):
    """For each data file: the set of whole contents it may hold (None standing for no file)."""
    allowed = {name: {files.get(name)} for name in DATA_FILES}
    for entry in record.iterdir():
        for name in DATA_FILES:
            flat = name.replace("/", "_")
            rest = entry.name[len(flat):] if entry.name.startswith(flat + ".") else None
            if rest is None:
                continue
            if rest.endswith(".removed"):
                allowed[name].add(None)
            else:
                allowed[name].add(entry.read_bytes())
    return allowed


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--preload", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--stride", type=int, default=1,
                        help="kill at every STRIDE-th point only (for slow builds, such as the sanitizer ones)")
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    runner = Runner(args.quorble, args.preload, out)
    # On a RAM disk where there is one: the flushes then cost nothing, and the points are the same.
    shm = Path("/dev/shm")
    root = Path(tempfile.mkdtemp(prefix="quorble-kill-", dir=shm if shm.is_dir() else out)) / "root"
    (out / "next.txt").write_text(f"wait 1500\ndump {out}/next.json\nquit\n")
    kills = 0

    for number, (name, files, lines) in enumerate(scenarios()):
        script = out / f"scenario{number}.txt"
        script.write_text("\n".join(lines) + "\n")
        record = out / f"record{number}"
        record.mkdir()
        place(root, files)
        clean = runner.run(root, script, {"QUORBLE_KILL_COUNT": str(out / "count"),
                                          "QUORBLE_KILL_RECORD": str(record)})
        if clean.returncode != 0:
            fail(f"{name}: the clean run exited with {clean.returncode}: {clean.stderr.strip()}")
        points = int((out / "count").read_text())
        if points < 10:
            fail(f"{name}: only {points} points counted; the preloaded library saw nothing")
        allowed = allowed_versions(files, record)

        for at in range(1, points + 1, args.stride):
            place(root, files)
            killed = runner.run(root, script, {"QUORBLE_KILL_AT": str(at)})
            if killed.returncode != -9:
                fail(f"{name}: point {at} of {points}: not killed (exit {killed.returncode}): {killed.stderr.strip()}")
            kills += 1
            for data in DATA_FILES:
                path = root / data
                content = path.read_bytes() if path.is_file() else None
                if content not in allowed[data]:
                    size = "no file" if content is None else f"{len(content)} bytes"
                    fail(f"{name}: killed at point {at} of {points}: {data} is torn ({size})")
            # The next start reads what was left (stray temporaries included) and plays.
            nxt = runner.run(root, out / "next.txt", {})
            if nxt.returncode != 0:
                fail(f"{name}: the start after point {at} exited with {nxt.returncode}: {nxt.stderr.strip()}")
            state = json.loads((out / "next.json").read_text())["state"]
            if state not in (1, 32, 128, 256):
                fail(f"{name}: the start after point {at} is in state {state}")
        print(f"kill_while_saving: {name}: killed at each of {points} points")

    shutil.rmtree(root.parent, ignore_errors=True)
    print(f"kill_while_saving: {kills} kills, each followed by a start; {runner.runs} runs in "
          f"{runner.seconds:.1f} s")
    if args.stride == 1 and kills < 200:
        fail(f"only {kills} kills")


if __name__ == "__main__":
    main()
