#!/usr/bin/env python3
"""Quorble in a real X window played by keys alone: the desktop window's key translation, end to end.

Runs itself again under an Xvfb of its own; skipped (exit 77) when Xvfb, xdotool or ImageMagick's import is missing.
Right and Return start an Extreme game from the title, the arrows show and move the keyboard cursor, F10 opens the
Game menu and Escape closes it; Ctrl+Q ends the program, whose saved game must be an Extreme one.
"""

import struct
import subprocess
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from real_window import (board_centres, find_window, resting, run_under_xvfb, screen_pixel,  # noqa: E402
                         screenshot, start_quorble, wait_for_screen, xdotool)
from whole_game import CLIENT_TOP  # noqa: E402

WHITE = (255, 255, 255)
CLASSIC = (8, 202, 120, 268)   # the title's buttons in client pixels
EXTREME = (122, 202, 234, 268)
MENU_BAR_TOP = 294


def fail(message):
    print("real_window_keys: " + message, file=sys.stderr)
    sys.exit(1)


def is_board(picture):
    """Bubbles on black: every cell's corner is black (the title and the score tables are not)."""
    return all(screen_pixel(picture, 24 * c, CLIENT_TOP + 24 * r) == (0, 0, 0) for c in range(10) for r in range(10))


def button_changed(picture, title, button):
    left, top, right, bottom = button
    return any(screen_pixel(picture, x, CLIENT_TOP + y) != screen_pixel(title, x, CLIENT_TOP + y)
               for x in range(left, right, 4) for y in range(top, bottom, 4))


def key(window, name):
    xdotool("key", "--window", window, name)
    time.sleep(0.2)


def inner(args):
    out = Path(args.out)
    root = out / "root"
    process, log = start_quorble(args.quorble, out, root)
    try:
        window = find_window(process, out)
        title = wait_for_screen(window, out / "title.png",
                                lambda p: screen_pixel(p, 60, CLIENT_TOP + 230) != (0, 0, 0), "the title")
        # Keys go to the window with the keyboard focus; without a window manager nothing gives it one. Until SDL
        # has taken the focus in, the keys typed are lost: Right is typed again until Extreme shows pressed.
        xdotool("windowfocus", "--sync", window)
        for _ in range(20):
            key(window, "Right")
            shown = screenshot(window, out / "chosen.png")
            if button_changed(shown, title, EXTREME) and not button_changed(shown, title, CLASSIC):
                break
        else:
            fail("Right never chose Extreme on the title")
        key(window, "Return")  # starts it
        wait_for_screen(window, out / "board.png", lambda p: is_board(p) and len(set(board_centres(p))) >= 5,
                        "the board")
        wait_for_screen(window, out / "board.png", lambda p: resting(window, out, p), "the board at rest")
        key(window, "Down")    # shows the cursor on the top-left cell
        key(window, "Right")
        key(window, "Right")
        wait_for_screen(window, out / "cursor.png",
                        lambda p: screen_pixel(p, 2 * 24 + 1, CLIENT_TOP + 1) == WHITE, "the cursor on (2, 0)")
        key(window, "F10")
        wait_for_screen(window, out / "menu.png", lambda p: screen_pixel(p, 3, MENU_BAR_TOP - 20) == WHITE,
                        "the Game menu")
        key(window, "Escape")
        wait_for_screen(window, out / "closed.png", lambda p: screen_pixel(p, 3, MENU_BAR_TOP - 20) != WHITE,
                        "the board without the menu")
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
    if not save.exists():
        fail("no game was saved on exit: the keys started none")
    _, _, extreme, level = struct.unpack_from("<iiii", save.read_bytes())
    if extreme != 1 or level < 1:
        fail(f"the saved game is not the Extreme game the keys chose (extreme {extreme}, level {level})")
    print("real_window_keys: an Extreme game started, the cursor moved and the menu opened and closed by keys")


if __name__ == "__main__":
    run_under_xvfb("real_window_keys", inner)
