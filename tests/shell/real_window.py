#!/usr/bin/env python3
"""Quorble in a real X window, played as a person would: click Classic, click a few cells, look, press Ctrl+Q.

Runs itself again under an Xvfb of its own; skipped (exit 77) when Xvfb, xdotool or ImageMagick's import is missing.
Checked: the window appears, the board replaces the title, the clicks popped bubbles (the game saved on exit holds
points), and the program ends cleanly on Ctrl+Q.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from whole_game import CLIENT_TOP, read_png  # noqa: E402

SKIP = 77
SCALE = 2


def fail(message):
    print("real_window: " + message, file=sys.stderr)
    sys.exit(1)


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def find_window(process, out):
    deadline = time.time() + 90  # a loaded machine may take its time to bring up the display and SDL
    while time.time() < deadline:
        if process.poll() is not None:
            fail(f"quorble ended early with {process.returncode}: {(out / 'quorble.log').read_text()}")
        found = xdotool("search", "--onlyvisible", "--name", "^Quorble$")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    fail("no Quorble window appeared")


def click(window, x, y):
    """A click at a point of the handheld's screen."""
    xdotool("mousemove", "--window", window, str(x * SCALE + SCALE // 2), str(y * SCALE + SCALE // 2))
    xdotool("click", "1")


def screenshot(window, path):
    subprocess.run(["import", "-window", window, f"png24:{path}"], check=True, timeout=30)
    return read_png(path)


def screen_pixel(image, x, y):
    row = image[2][y * SCALE + SCALE // 2]
    at = 3 * (x * SCALE + SCALE // 2)
    return tuple(row[at:at + 3])


def board_centres(image):
    """The centre pixel of every cell, column by column."""
    return [screen_pixel(image, 24 * c + 12, CLIENT_TOP + 24 * r + 12) for c in range(10) for r in range(10)]


def resting(window, out, picture):
    """The board looks the same a moment later."""
    time.sleep(0.5)
    return board_centres(screenshot(window, out / "again.png")) == board_centres(picture)


def find_pair(image):
    """A cell whose right or lower neighbour shows the same bubble (same centre pixel)."""
    def centre(c, r):
        return screen_pixel(image, 24 * c + 12, CLIENT_TOP + 24 * r + 12)
    for col in range(10):
        for row in range(10):
            if (col < 9 and centre(col, row) == centre(col + 1, row)) or \
                    (row < 9 and centre(col, row) == centre(col, row + 1)):
                return col, row
    fail("the board shows no two touching bubbles alike")


def wait_for_screen(window, path, ready, what):
    """Screenshots until ready(picture) holds: a slow machine (or a sanitizer build) may take its time."""
    deadline = time.time() + 60
    while True:
        picture = screenshot(window, path)
        if ready(picture):
            return picture
        if time.time() > deadline:
            fail(f"{what} did not show")
        time.sleep(0.5)


def wait_for_display():
    """Returns once the X server takes connections: a program started before would find no display."""
    deadline = time.time() + 60
    while subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True, timeout=30).returncode != 0:
        if time.time() > deadline:
            fail("the display never took a connection")
        time.sleep(0.1)


def start_quorble(quorble, out, root):
    """The program in a real X window, its output in out/quorble.log; returns the process and the open log."""
    wait_for_display()
    # No sound card and no GL under Xvfb: the dummy audio driver and SDL's software renderer.
    # No session bus either: pointing D-Bus at nothing keeps SDL from waiting on an autolaunch.
    # A real X window under our own Xvfb, whatever video driver the surrounding run asked SDL for.
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
    env.pop("SDL_VIDEODRIVER", None)
    log = open(out / "quorble.log", "w")
    process = subprocess.Popen([quorble, "--scale", str(SCALE), "--root", str(root)], env=env,
                               stdout=log, stderr=subprocess.STDOUT, text=True)
    return process, log


def inner(args):
    out = Path(args.out)
    root = out / "root"
    process, log = start_quorble(args.quorble, out, root)
    try:
        window = find_window(process, out)
        title = wait_for_screen(window, out / "title.png",
                                lambda p: screen_pixel(p, 60, CLIENT_TOP + 230) != (0, 0, 0), "the title")
        if title[0] != 240 * SCALE or title[1] != 320 * SCALE:
            fail(f"the window is {title[0]} x {title[1]}, not the handheld's screen at scale {SCALE}")
        click(window, 60, CLIENT_TOP + 230)  # Classic
        # After the level screen and the wipe: five kinds of bubble where the title was.
        wait_for_screen(window, out / "board.png", lambda p: len(set(board_centres(p))) >= 5, "the board")
        # The wave that draws the board in squashes the bubbles for a moment: read the board once it is at rest.
        board = wait_for_screen(window, out / "board.png", lambda p: resting(window, out, p), "the board at rest")
        # The board comes from the real clock: look for two touching bubbles alike and tap one of them.
        col, row = find_pair(board)
        click(window, 24 * col + 12, CLIENT_TOP + 24 * row + 12)
        time.sleep(1.5)
        screenshot(window, out / "after-taps.png")
        xdotool("key", "--window", window, "ctrl+q")
        try:
            code = process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("Ctrl+Q did not end the program")
        if code != 0:
            fail(f"quorble exited with {code}: {(out / 'quorble.log').read_text()}")
    finally:
        if process.poll() is None:
            process.kill()
        log.close()
    save = root / "save.dat"
    if not save.exists() or len(save.read_bytes()) != 116:
        fail("the game in play was not saved on exit")
    total, points, extreme, level = struct.unpack_from("<iiii", save.read_bytes())
    if extreme != 0 or level < 1 or total + points <= 0:
        fail(f"the clicks popped nothing: total {total}, points {points}, level {level}")
    print(f"real_window: played to {total + points} points in a real window")


def run_under_xvfb(name, inner_run):
    """The command line of a real-window test: the outer run starts Xvfb and runs the script again inside it."""
    parser = argparse.ArgumentParser(description=sys.modules["__main__"].__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inner:
        inner_run(args)
        return
    if not all(shutil.which(tool) for tool in ("Xvfb", "xdotool", "import")):
        print(f"{name}: skipped, Xvfb, xdotool or ImageMagick is missing")
        sys.exit(SKIP)
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    # Our own X server on a display number it picks itself and writes once it takes connections: two runs
    # picking a free number for themselves could pick the same one, and the first to end would take the other's
    # display away.
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            fail("Xvfb did not start")
        env = dict(os.environ, DISPLAY=f":{number}")
        result = subprocess.run([sys.executable, sys.modules["__main__"].__file__, "--inner", "--quorble", args.quorble,
                                 "--out", str(out)], env=env, timeout=300)
    finally:
        server.terminate()
        server.wait(timeout=30)
    sys.exit(result.returncode)


if __name__ == "__main__":
    run_under_xvfb("real_window", inner)
