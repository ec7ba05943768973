#!/usr/bin/env python3
"""A second copy started on the same device root brings the running one forward and ends at once."""

import argparse
import json
import shutil
import subprocess
import sys
import time
from pathlib import Path


def fail(message):
    print("single_instance: " + message, file=sys.stderr)
    sys.exit(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    root = out / "root"
    (out / "first.txt").write_text(f"wait 3000\ndump {out}/first.json\nquit\n")
    (out / "second.txt").write_text(f"wait 100\ndump {out}/second.json\nquit\n")

    # Real time (no --fast): the first copy must still be running when the second starts.
    first = subprocess.Popen([args.quorble, "--headless", "--root", str(root), "--script", str(out / "first.txt")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    while not any(root.glob("*")) and time.time() < deadline:  # the device has started on its root
        time.sleep(0.1)
    time.sleep(1.0)
    second = subprocess.run([args.quorble, "--headless", "--root", str(root), "--script", str(out / "second.txt")],
                            capture_output=True, text=True, timeout=60)
    if second.returncode != 0:
        fail(f"the second copy exited with {second.returncode}: {second.stderr.strip()}")
    if (out / "second.json").exists():
        fail("the second copy ran a game of its own")
    if first.wait(timeout=60) != 0:
        fail(f"the first copy exited with {first.returncode}: {first.stderr.read()}")
    dump = json.loads((out / "first.json").read_text())
    if dump["state"] not in (128, 256):
        fail(f"the first copy is not on its title or score table: state {dump['state']}")
    print("single_instance: the second copy gave way")


if __name__ == "__main__":
    main()
