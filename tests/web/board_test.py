#!/usr/bin/env python3
"""The score board in headless Chromium, the page served by quorble-server: a daily Classic game played to its end
by taps in the page, the name entered, the page's offer taken, the game seen on the Boards page with its rank (and
this browser's row marked below the top), a name of markup shown as text, and the game watched from its row; the
same site on a static host shows no Boards link."""
import argparse
import json
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(ROOT / "tests" / "server"))
import browser_test  # noqa: E402
import cdp  # noqa: E402
from server_run import Server, codes, key_of  # noqa: E402

CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC, the server's day too
TODAY = "2024-01-01"
NAV = 26
STATE_IDLE, STATE_GAME_OVER = 1, 32
ARGS = None


def smallest_group(board):
    """The cell of a smallest Classic group (two or more of a colour): popping small groups ends a game soon."""
    groups = sorted({tuple(browser_test.group_of(board, col, row)) for col in range(10) for row in range(10)})
    small = [group for group in groups if len(group) >= 2]
    return min(small, key=len)[0] if small else None


class BoardTest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quorble-board-test-"))
        self.server = Server(ARGS.server, self.work / "scores.db", ARGS.out, "--site", ARGS.site,
                             "--submits-per-minute", "0", today=TODAY)
        self.addCleanup(self.server.stop)
        self.url = f"http://127.0.0.1:{self.server.port}/"
        self.browser = cdp.Browser()
        self.addCleanup(self.browser.close)

    def click_element(self, page, selector):
        box = page.wait_for(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                            " if (!e || e.offsetParent === null) return null; e.scrollIntoView({block: 'center'});"
                            " const r = e.getBoundingClientRect();"
                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()", 30, selector)
        page.click(*box)

    def key(self, page, key, code, text=None, vk=None):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code}
            if text and kind == "keyDown":
                params["text"] = text
            if vk:
                params["windowsVirtualKeyCode"] = vk
            page.send("Input.dispatchKeyEvent", params)

    def board_picture(self, page):
        """The board's rows of the canvas (RGBA)."""
        width, _, pixels = page.screen()
        return pixels[NAV * width * 4:(NAV + 240) * width * 4]

    def play_daily_to_its_end(self, page):
        first = page.game_state(lambda d: d["state"] == STATE_IDLE, "the daily board")
        time.sleep(0.5)  # the last frame of the level's start reaches the canvas
        self.first_picture = self.board_picture(page)
        board, moves = first["board"], 0
        while True:
            cell = smallest_group(board)
            self.assertIsNotNone(cell, "a board at rest without a group, yet the game goes on")
            page.click(24 * cell[0] + 12, NAV + 24 * cell[1] + 12)
            moves += 1
            self.assertLess(moves, 400, "the game did not end")
            before = board
            d = page.game_state(lambda d: d["state"] == STATE_GAME_OVER or
                                (d["state"] == STATE_IDLE and d["board"] != before), "the board after a move")
            if d["state"] == STATE_GAME_OVER:
                return first, d
            board = d["board"]

    def test_a_daily_game_on_the_board_and_watched_from_it(self):
        page = self.browser.new_page()
        script = "".join("dump out/state.json\nwait 100\n" for _ in range(20000))
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  {"source": "window.quorbleTestFiles = " + json.dumps({"script.txt": script}) + ";"})
        page.goto(f"{self.url}?args=--clock%20{CLOCK}%20--script%20script.txt#daily")
        page.wait_for("typeof Module !== 'undefined' && Module.framesShown > 0", 90, "the first frame")
        page.wait_for("document.getElementById('boards-link') !== null", 30, "the Boards link")
        first, over = self.play_daily_to_its_end(page)
        score = over["totalPoints"] + over["levelPoints"]

        # The name at the game-over picture, then the page's offer with that name.
        time.sleep(1.5)
        for letter in "Tina":
            self.key(page, letter, "Key" + letter.upper(), text=letter)
        self.key(page, "Enter", "Enter", vk=13)
        self.assertEqual(page.wait_for("(() => { const f = document.getElementById('board-offer-name');"
                                       " return f && f.value; })()", 30, "the offer"), "Tina")
        self.click_element(page, "#board-offer-put")
        said = page.wait_for("(() => { const r = document.getElementById('board-offer-result');"
                             " return r && /place/.test(r.textContent) && r.textContent; })()", 30, "the answer")
        self.assertIn(f"On the board: place 1, {score} points, as Tina.", said)

        # Others come on the board above Tina, and one with markup for a name.
        scored = codes(ARGS.codes, "scored", "classic", TODAY.replace("-", ""), 200, 77)
        others = sorted(zip(map(int, scored[0::2]), scored[1::2]), reverse=True)
        others = [o for o in others if o[0] > score][:25] + [o for o in others if o[0] < score][:3]
        self.assertGreater(sum(1 for o in others if o[0] > score), 21, "too few games better than Tina's")
        for i, (_, code) in enumerate(others):
            name = "<img src=x onerror=alert(1)>" if i == 0 else f"Other {i}"
            status, answer = self.server.submit(code, name, key_of(name))
            self.assertEqual(status, 201, answer)
        rank = self.server.board(query="around=Tina&limit=1")["entries"][0]["rank"]

        page.goto(f"{self.url}boards.html")
        page.wait_for(f"document.body.dataset.shown === '{TODAY}'", 30, "the boards")
        mine = page.eval("Array.from(document.querySelectorAll('#classic tr.mine'))"
                         ".map(r => [r.dataset.rank, r.children[1].firstChild.textContent])")
        self.assertEqual(mine, [[str(rank), "Tina"]], "Tina's row, below the top, marked")
        shown = page.eval("Array.from(document.querySelectorAll('#classic tr')).map(r => r.dataset.rank)"
                          ".filter(Boolean).map(Number)")
        self.assertEqual(shown[:20], list(range(1, 21)))
        self.assertIn(rank - 1, shown, "the rows around Tina's")
        self.assertEqual(page.eval("document.querySelectorAll('img').length"), 0, "a name became markup")
        self.assertIn("<img src=x onerror=alert(1)>", page.eval("document.getElementById('classic').textContent"))
        self.assertIn("cannot prove that a person played it", page.eval("document.body.textContent"))

        # Watch: the game page plays Tina's game from its first board.
        self.click_element(page, "#classic tr.mine a")
        page.wait_for("location.hash.startsWith('#replay=')", 30, "the replay link")
        page.wait_for("typeof Module !== 'undefined' && Module.framesShown > 0", 90, "the replay's first frame")
        self.assertEqual(page.eval("Module.arguments[Module.arguments.indexOf('--replay') + 1]"),
                         self.server.board(query="around=Tina&limit=1")["entries"][0]["code"])
        deadline = time.monotonic() + 60
        while self.board_picture(page) != self.first_picture:
            self.assertLess(time.monotonic(), deadline, "the replay never showed Tina's first board")
            time.sleep(0.1)

    def test_a_static_host_shows_no_boards_link(self):
        serve = subprocess.Popen([sys.executable, str(ROOT / "web" / "serve.py"), ARGS.site, "--port", "0"],
                                 stdout=subprocess.PIPE, text=True)
        self.addCleanup(serve.stdout.close)
        self.addCleanup(serve.wait)
        self.addCleanup(serve.terminate)
        url = serve.stdout.readline().strip()
        page = self.browser.new_page(width=800, height=400)
        page.goto(url)
        page.wait_for("window.quorbleBoardChecked === true", 60, "the page asking for a score server")
        self.assertIsNone(page.eval("document.getElementById('boards-link')"))
        served = self.browser.new_page(width=800, height=400)
        served.goto(self.url)
        served.wait_for("window.quorbleBoardChecked === true", 60, "the page asking for a score server")
        self.assertEqual(served.eval("document.getElementById('boards-link').hidden"), False)


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--site", required=True)
    ap.add_argument("--server", required=True)
    ap.add_argument("--codes", required=True)
    ap.add_argument("--out", required=True)
    ARGS, rest = ap.parse_known_args()
    Path(ARGS.out).mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
