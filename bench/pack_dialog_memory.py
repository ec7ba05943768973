#!/usr/bin/env python3
"""Resident memory of the headless game before and after many runs of a language pack's dialogs.

One run shows, with the pack chosen: About (from the Game menu), the Classic rules, then New Game and an Extreme
game's rules. The name dialog comes only at a game's end; it is shown once, by the resumed game whose last pair
is popped first. Resident memory is read after a warm-up and again after RUNS more runs, in the same process.
The warm-up is long because the allocator's holdings settle slowly (about 200 kB more over the first few hundred
runs, then next to nothing). Prints one line per figure, in kB.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent.parent / "tests" / "lang"))
from pack_screens import (ABOUT_ITEM, DONE_BUTTON, GAME_BUTTON, prepare_root,  # noqa: E402
                          rules_button_x)
from whole_game import CLASSIC_BUTTON, CLOCK, EXTREME_BUTTON, cell_point  # noqa: E402

NEW_GAME_ITEM = (40, 219)


def tour(rules):
    tap = lambda point: [f"tap {point[0]} {point[1]}", "wait 100"]  # noqa: E731
    return (tap(GAME_BUTTON) + tap(ABOUT_ITEM) + ["press Return", "wait 100"] +
            tap(rules) + tap(DONE_BUTTON) +
            tap(GAME_BUTTON) + tap(NEW_GAME_ITEM) + tap(EXTREME_BUTTON) + ["wait 2000"] +
            tap(rules) + tap(DONE_BUTTON) +
            tap(GAME_BUTTON) + tap(NEW_GAME_ITEM) + tap(CLASSIC_BUTTON) + ["wait 2000"])


def resident_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return None


def measure(quorble, out, pack, lcid, rules, warm, runs):
    """Resident kB of one process after the name dialog and `warm` tours, and after `runs` more tours.

    The program holds its whole script from the start, so both figures come from the same process: at each mark
    it writes a screenshot and then idles for a while of device time, during which its size is read."""
    root = out / "root"
    prepare_root(root, pack, lcid)
    pair = cell_point(8, 0)
    marks = [out / "mark-warm.png", out / "mark-end.png"]
    idle = "wait 30000"
    # A first screenshot, not measured: the second mark should not count what the first one's writing kept.
    lines = ["wait 1000", f"shot {out / 'first.png'}", f"tap {pair[0]} {pair[1]}", "wait 2000", "press Escape", "wait 7000",
             f"tap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}", "wait 2000"]
    lines += tour(rules) * warm + [f"shot {marks[0]}", idle] + tour(rules) * runs + [f"shot {marks[1]}", idle, "quit"]
    script = out / "script.txt"
    script.write_text("\n".join(lines) + "\n")
    process = subprocess.Popen([quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                                "--script", str(script)], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    figures = []
    for mark in marks:
        while not mark.exists() and process.poll() is None:
            time.sleep(0.001)
        figures.append(resident_kb(process.pid) if process.poll() is None else None)
    _, error = process.communicate(timeout=600)
    if process.returncode != 0 or None in figures:
        sys.exit(f"pack_dialog_memory: quorble exited with {process.returncode} before its marks: {error.decode()}")
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--packs", required=True, help="the folder of the compiled mui.XXXX.dll files")
    parser.add_argument("--lcid", default="0407", help="the pack to choose (hexadecimal; default German)")
    parser.add_argument("--warm", type=int, default=2000, help="runs before the first figure")
    parser.add_argument("--runs", type=int, default=2000, help="runs measured after the warm-up")
    args = parser.parse_args()
    lcid = int(args.lcid, 16)
    pack = Path(args.packs) / f"mui.{lcid:04X}.dll"
    if not pack.is_file():
        sys.exit(f"pack_dialog_memory: no {pack}")
    with tempfile.TemporaryDirectory(prefix="quorble-pack-memory-") as folder:
        out = Path(folder)
        prepare_root(out / "root-bar", pack, lcid)
        (out / "bar.txt").write_text(f"wait 1000\nshot {out}/bar.png\nquit\n")
        subprocess.run([args.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(out / "root-bar"),
                        "--script", str(out / "bar.txt")], check=True, capture_output=True)
        rules = (rules_button_x(out / "bar.png"), GAME_BUTTON[1])
        before, after = measure(args.quorble, out, pack, lcid, rules, args.warm, args.runs)
    print(f"pack {lcid:04X}: resident after the warm-up ({args.warm} runs) {before:8d} kB")
    print(f"pack {lcid:04X}: resident after {args.runs} more runs      {after:8d} kB")
    print(f"pack {lcid:04X}: growth                              {after - before:8d} kB (target < 100 kB)")


if __name__ == "__main__":
    main()
