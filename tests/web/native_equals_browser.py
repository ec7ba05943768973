#!/usr/bin/env python3
"""The browser build is the same game: one script with one clock, run headless in virtual time by the native
program and by the page in headless Chromium, gives byte-identical dumps and screenshots. The scripts are those
tests/shell/whole_game.py writes for a whole Classic and a whole Extreme game (title, score table, a level won,
then every move to the game's end, the game-over picture, the name typed into its dialog and the score table it
is filed in: every move's dump, mid-pop, level and end screenshots), on devices with the language packs
installed."""
import argparse
import json
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import browser_test  # noqa: E402
import cdp  # noqa: E402

HERE = Path(__file__).resolve().parent
WHOLE_GAME = HERE.parent / "shell" / "whole_game.py"
CLOCK = 133485408000000000  # whole_game.py's
MODES = ("classic", "extreme")


def fail(message):
    print("native_equals_browser: " + message, file=sys.stderr)
    sys.exit(1)


def game_script(args, mode, work):
    """whole_game.py's final script for `mode`, with its files named relative to the run's folder (out/)."""
    out = work / "plan"
    result = subprocess.run([sys.executable, str(WHOLE_GAME), "--quorble", args.quorble, "--planner", args.planner,
                             "--mode", mode, "--levels", "1", "--to-end", "--out", str(out)], capture_output=True, text=True,
                            timeout=1200)
    if result.returncode != 0:
        fail(f"{mode}: whole_game.py failed: {result.stderr.strip()}")
    rounds = sorted(out.glob("round-*.txt"), key=lambda p: p.stat().st_mtime)
    if not rounds:
        fail(f"{mode}: whole_game.py wrote no script")
    text = rounds[-1].read_text().replace(str(out) + "/", "out/")
    if str(out) in text:
        fail(f"{mode}: the script names files outside its folder")
    return text


def native_run(args, script, work):
    run = work / "native"
    shutil.rmtree(run, ignore_errors=True)
    (run / "out").mkdir(parents=True)
    subprocess.run([args.install, "--root", str(run / "root")], check=True, capture_output=True)
    (run / "script.txt").write_text(script)
    result = subprocess.run([args.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root",
                             str(run / "root"), "--script", "script.txt"], cwd=run, capture_output=True, text=True,
                            timeout=900)
    if result.returncode != 0:
        fail(f"native run: exit {result.returncode}: {result.stderr.strip()}")
    return {p.name: p.read_bytes() for p in (run / "out").iterdir()}


def browser_run(server, script):
    browser = cdp.Browser()
    try:
        page = browser.new_page()
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  {"source": "window.quorbleTestFiles = " + json.dumps({"script.txt": script}) + ";"})
        options = f"--headless --fast --clock {CLOCK} --script script.txt"
        page.goto(server.url + "?args=" + options.replace(" ", "%20"))
        page.wait_for("typeof Module !== 'undefined' && Module.exitCode !== undefined", 900, "the scripted run")
        code = page.eval("Module.exitCode")
        if code != 0:
            fail(f"browser run: exit {code}")
        import base64
        return {name: base64.b64decode(data) for name, data in page.eval("Module.quorbleTestOutput()", 300).items()}
    finally:
        browser.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--install", required=True)
    parser.add_argument("--planner", required=True)
    parser.add_argument("--out", default=None)
    parser.add_argument("--modes", default=",".join(MODES))
    args = parser.parse_args()
    for name in ("site", "quorble", "install", "planner"):
        setattr(args, name, str(Path(getattr(args, name)).resolve()))
    out = Path(args.out or tempfile.mkdtemp(prefix="quorble-native-browser-")).resolve()
    server = browser_test.Server(args.site, isolate=True)
    try:
        for mode in args.modes.split(","):
            work = out / mode
            started = time.monotonic()
            script = game_script(args, mode, work)
            native = native_run(args, script, work)
            browser = browser_run(server, script)
            if not native:
                fail(f"{mode}: the script wrote nothing")
            if sorted(native) != sorted(browser):
                fail(f"{mode}: the native run wrote {sorted(native)}, the page {sorted(browser)}")
            differing = [name for name in sorted(native) if native[name] != browser[name]]
            for name in differing:
                (work / f"browser-{name}").write_bytes(browser[name])
            if differing:
                fail(f"{mode}: {len(differing)} of {len(native)} files differ: {differing[:6]} (in {work})")
            shots = len([n for n in native if n.endswith(".png")])
            print(f"native_equals_browser: {mode}: {len(native)} files identical ({shots} screenshots, "
                  f"{len(native) - shots} dumps) in {time.monotonic() - started:.0f} s")
    finally:
        server.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
