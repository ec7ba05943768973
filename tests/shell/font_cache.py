#!/usr/bin/env python3
"""Whatever a font cache names, the game starts: the cache names the main font's file, which is then a FIFO, a
folder or a link to /dev/zero. Each run has a HOME and a fontconfig configuration and cache of its own; the game
must end by its script, say once which file it left out, and not hang or grow without bound."""

import argparse
import os
import shutil
import subprocess
import sys
from pathlib import Path

SKIP = 77


def fail(message):
    print("font_cache: " + message, file=sys.stderr)
    sys.exit(1)


def replace_with_fifo(path):
    os.mkfifo(path)


def replace_with_folder(path):
    path.mkdir()


def replace_with_zero_link(path):
    path.symlink_to("/dev/zero")


CASES = [("fifo", replace_with_fifo), ("folder", replace_with_folder), ("dev-zero", replace_with_zero_link)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    if not shutil.which("fc-cache") or not shutil.which("fc-match"):
        print("font_cache: fc-cache or fc-match missing; skipped")
        sys.exit(SKIP)
    source = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans Condensed"], capture_output=True,
                            text=True).stdout
    if "DejaVuSansCondensed" not in source:
        print("font_cache: DejaVu Sans Condensed is not installed; skipped")
        sys.exit(SKIP)
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    for name, replace in CASES:
        folder = out / name
        fonts, home = folder / "fonts", folder / "home"
        for made in (fonts, home, folder / "cache"):
            made.mkdir(parents=True)
        font = fonts / "DejaVuSansCondensed.ttf"
        shutil.copyfile(source, font)
        (folder / "fonts.conf").write_text(
            '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n'
            f"<fontconfig><dir>{fonts}</dir><cachedir>{folder / 'cache'}</cachedir></fontconfig>\n")
        env = dict(os.environ, HOME=str(home), XDG_CACHE_HOME=str(home / ".cache"),
                   FONTCONFIG_FILE=str(folder / "fonts.conf"))
        env.pop("FONTCONFIG_PATH", None)
        subprocess.run(["fc-cache", "-f"], env=env, check=True, capture_output=True)
        # The file changes behind the cache's back: the folder keeps its time, so the cache stays believed.
        times = os.stat(fonts)
        font.unlink()
        replace(font)
        os.utime(fonts, ns=(times.st_atime_ns, times.st_mtime_ns))
        named = subprocess.run(["fc-match", "-f", "%{file}", "DejaVu Sans Condensed"], env=env, capture_output=True,
                               text=True).stdout
        if named != str(font):
            fail(f"{name}: the cache does not name the replaced file (it names {named!r}); the test shows nothing")
        (folder / "script.txt").write_text("wait 500\nquit\n")
        try:
            run = subprocess.run([args.quorble, "--headless", "--fast", "--root", str(folder / "root"),
                                  "--script", str(folder / "script.txt")],
                                 env=env, capture_output=True, text=True, timeout=120)
        except subprocess.TimeoutExpired:
            fail(f"{name}: the game hangs on the font file")
        if run.returncode != 0:
            fail(f"{name}: the game exited with {run.returncode}: {run.stderr.strip()}")
        told = [line for line in run.stderr.splitlines() if str(font) in line]
        if len(told) != 1:
            fail(f"{name}: standard error should name the font file once, it says: {run.stderr.strip()!r}")
    print("font_cache: the game started past a FIFO, a folder and /dev/zero in a font's place")


if __name__ == "__main__":
    main()
