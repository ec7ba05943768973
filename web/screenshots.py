#!/usr/bin/env python3
"""Makes the installable page's screenshots (web/screenshots/, named by the manifest): the native program run
headless on a fresh device at a fixed clock, its pictures doubled (each pixel a 2 x 2 block), as app stores and
launchers show them. The files are committed; run again after the game's look changes:

    /usr/bin/python3 web/screenshots.py --quorble build/shell/quorble --install build/tools/install/quorble-install

Needs python3-pil."""
import argparse
import subprocess
import tempfile
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent
CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
SHOTS = {
    "title": ["wait 1000"],
    "classic": ["tap 60 256", "wait 4000"],
    "extreme": ["tap 180 256", "wait 4000"],
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--quorble", required=True)
    ap.add_argument("--install", required=True)
    ap.add_argument("--out", default=str(HERE / "screenshots"))
    args = ap.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    for name, lines in SHOTS.items():
        with tempfile.TemporaryDirectory() as work:
            root = Path(work) / "root"
            subprocess.run([args.install, "--root", str(root)], check=True, capture_output=True)
            shot = Path(work) / "shot.png"
            script = Path(work) / "script.txt"
            script.write_text("\n".join(lines + [f"shot {shot}", "quit"]) + "\n")
            subprocess.run([args.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root", str(root),
                            "--script", str(script)], check=True, capture_output=True, timeout=120)
            picture = Image.open(shot).convert("RGB")
            picture.resize((picture.width * 2, picture.height * 2), Image.NEAREST).save(
                out / f"{name}.png", "PNG", optimize=True)
        print(f"wrote {out / (name + '.png')}")
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
