#!/usr/bin/env python3
"""Frames of a replay watched in the desktop window: how many were presented late (dropped) during its animations.

Records a Classic game headless (from the title, taps on a fixed list of cells), then watches its code in the
window (run inside a virtual X server: scripts/bench does it) with the frame trace on, ends the watching with
Escape once the board rests, and reads the trace: within each burst of animation (frames less than 100 ms apart)
an interval longer than 1.5 frames of 60 Hz counts the frames it skipped. The same replay watched headless in
virtual time gives the number of frames a watcher should see.
"""

import argparse
import os
import random
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).parent))
from window_bench import read_log  # noqa: E402

FRAME_NS = 1_000_000_000 / 60
CLOCK = 133485408000000000


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--speed", type=int, default=2)
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)

    rng = random.Random(3)
    lines = ["tap 60 260", "wait 3000"]
    for _ in range(40):
        lines += [f"tap {rng.randrange(10) * 24 + 12} {26 + rng.randrange(10) * 24 + 12}", "wait 1200"]
    (out / "play.txt").write_text("\n".join(lines + ["quit"]) + "\n")
    subprocess.run([args.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(out / "root"),
                    "--script", str(out / "play.txt")], check=True, capture_output=True, timeout=300)
    code = subprocess.run([args.quorble, "--root", str(out / "root"), "--last-replay"], check=True,
                          capture_output=True, text=True).stdout.strip()

    log = out / "frames.log"
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", QUORBLE_FRAME_LOG=str(log))
    process = subprocess.Popen([args.quorble, "--root", str(out / "watch-root"), "--scale", "2", "--replay", code,
                                "--speed", str(args.speed)], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # The watching is over once nothing has been presented for longer than all the recorded pauses together (taps
    # that pop nothing show nothing; no hint runs while watching).
    quiet_ns = 40 * 1_200_000_000 // args.speed + 2_000_000_000
    started = time.monotonic_ns()
    while time.monotonic_ns() - started < 600 * 1_000_000_000:
        time.sleep(0.25)
        frames = read_log(log)[0] if log.exists() else []
        if frames and time.monotonic_ns() - frames[-1][0] > quiet_ns:
            break
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorble$"], capture_output=True,
                            text=True).stdout.split()
    if window:
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], capture_output=True)
        subprocess.run(["xdotool", "key", "--window", window[0], "Escape"], capture_output=True)
    try:
        ended = process.wait(timeout=30) == 0
    except subprocess.TimeoutExpired:
        process.kill()
        ended = False

    # The same replay watched headless in virtual time, where no frame can come late: every change is presented.
    (out / "watch.txt").write_text("wait 600000\nquit\n")
    virtual_log = out / "virtual-frames.log"
    subprocess.run([args.quorble, "--headless", "--fast", "--root", str(out / "virtual-root"), "--replay", code,
                    "--speed", str(args.speed), "--script", str(out / "watch.txt")], check=True, capture_output=True,
                   env=dict(os.environ, QUORBLE_FRAME_LOG=str(virtual_log)), timeout=300)
    virtual_frames = len(read_log(virtual_log)[0])

    times = [t for t, *_ in read_log(log)[0]]
    dropped = 0
    late = 0
    bursts = 1 if times else 0
    for a, b in zip(times, times[1:]):
        gap = b - a
        if gap >= 100_000_000:
            bursts += 1
        elif gap > 1.5 * FRAME_NS:
            late += 1
            dropped += round(gap / FRAME_NS) - 1
    print(f"replay watched at speed {args.speed} ({len(code)}-character code): {len(times)} frames presented in the "
          f"window ({virtual_frames} in virtual time) in {bursts} bursts of animation; {late} late intervals, "
          f"{dropped} frames dropped; Escape ended the watching: {'yes' if ended else 'no'}")


if __name__ == "__main__":
    main()
