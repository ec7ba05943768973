#!/usr/bin/env python3
"""The browser build in headless Chromium, driven over the DevTools protocol: the page starts and shows the title,
plays by mouse and by touch, switches the language, keeps its files, a game in progress and a high score just
entered across a reload, plays on when storage is refused, refuses a second tab, runs offline and from a host
without the isolation headers, and says what is wrong where it cannot run. Pictures are checked against the
native build's headless screenshots of the same input, at one device pixel per screen pixel (a 240 x 320 window)."""
import argparse
import base64
import functools
import gzip
import http.server
import importlib.util
import json
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import cdp  # noqa: E402

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
NAV = 26                    # the navigation bar (its clock differs between runs) covers rows 0 to 25
W, H = 240, 320
CLASSIC = (60, NAV + 230)
EXTREME = (180, NAV + 230)
GAME_BUTTON = (15, 307)
LANGUAGE_ITEM = (40, 267)
ABOUT_ITEM = (30, 243)
ABOUT_BOX = (108, 208), (2, 220)  # rows and columns inside the About box: the title and tables behind it take turns
DEUTSCH_ITEM = (120, 182)   # the second of eight items: English and the seven packs
SCORE_ROWS = (NAV + 240, NAV + 268)
MENU_BAR_ROWS = (294, 320)
EXIT_ITEM = (20, 284)
# Phones upright and sideways, a tablet and a desktop: CSS pixels, and device pixels to the CSS pixel. The tall
# phones are where the page once showed red and blue swapped in the rows below the picture's height.
VIEWPORTS = [
    (240, 320, 1),
    (360, 780, 3), (390, 844, 3), (393, 852, 3), (412, 915, 3),
    (360, 640, 2),
    (780, 360, 3),
    (820, 1180, 2),
    (1280, 800, 1),
]
GAME_FOLDER = Path("Program Files") / "Quorble"  # in the device root: "save.dat" and "scores.dat"
IN_PAGE = "/device/" + GAME_FOLDER.as_posix()
NOTES = "document.querySelectorAll('#notes p[data-kind={}]')"
SAVE_SHOWN = f"FS.readdir('{IN_PAGE}').includes('save.dat')"  # the folder's listing: a deleted file's name may linger

ARGS = None


def load_serve():
    spec = importlib.util.spec_from_file_location("serve", ROOT / "web" / "serve.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class Server:
    """The site on 127.0.0.1 in a thread, with or without the isolation headers."""

    def __init__(self, site, isolate):
        serve = load_serve()
        handler = type("H", (serve.Handler,), {"isolate": isolate})
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=site))
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def png_pixels(path):
    """RGB rows of an 8-bit RGB or RGBA PNG without interlacing (what the native driver writes)."""
    data = Path(path).read_bytes()
    pos, idat, width, height, channels = 8, b"", 0, 0, 3
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line[i] for i in range(stride) if i % channels < 3))
        previous = line
    return rows


def rgb565(rows):
    """The device's own colours: the native shots and the canvas expand RGB565 to 8 bits in different ways."""
    return [bytes(v >> (2 if i % 3 == 1 else 3) for i, v in enumerate(row)) for row in rows]


def write_png(path, width, height, rgba):
    """An 8-bit RGB PNG of RGBA pixels (what the page showed when a picture check failed)."""
    raw = b"".join(b"\0" + bytes(b for i, b in enumerate(rgba[y * width * 4:(y + 1) * width * 4]) if i % 4 < 3)
                   for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    Path(path).write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw)) +
                           chunk(b"IEND", b""))


# The screen's pixels as the page shows them, one canvas pixel for each: the middle of each screen pixel's block,
# where the device put the picture (at a scale of 2 and more that pixel lies wholly inside the block, unblended).
PICTURE = """(() => {
  const v = Module.quorbleView;
  if (!v) return null;
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const out = new Uint8Array(%d * %d * 3);
  for (let y = 0; y < %d; y++) {
    const cy = v.top + Math.floor((y + 0.5) * v.scale);
    for (let x = 0; x < %d; x++) {
      const at = (cy * c.width + v.left + Math.floor((x + 0.5) * v.scale)) * 4, to = (y * %d + x) * 3;
      out[to] = d[at]; out[to + 1] = d[at + 1]; out[to + 2] = d[at + 2];
    }
  }
  let s = '';
  for (let i = 0; i < out.length; i += 8192) s += String.fromCharCode.apply(null, out.subarray(i, i + 8192));
  return btoa(s);
})()""" % (W, H, H, W, W)


def canvas_rows(page):
    """The screen the page shows, in RGB565 rows (see PICTURE)."""
    data = page.eval(PICTURE)
    if data is None:
        raise AssertionError("the page has shown no whole picture yet")
    rgb = base64.b64decode(data)
    return rgb565([rgb[y * W * 3:(y + 1) * W * 3] for y in range(H)])


def installed_root(name):
    """A fresh native device with the packs installed, in a folder of the test's own."""
    root = Path(ARGS.out).resolve() / "native" / name / "root"
    shutil.rmtree(root.parent, ignore_errors=True)
    root.mkdir(parents=True)
    subprocess.run([ARGS.install, "--root", str(root)], check=True, capture_output=True)
    return root


def native_run(name, lines, extra=(), end="quit"):
    """Runs the native build headless on `lines` on a fresh device with the packs installed; returns its folder."""
    out = installed_root(name).parent
    script = out / "script.txt"
    script.write_text("\n".join(lines + [end]) + "\n", encoding="utf-8")
    result = subprocess.run([ARGS.quorble, "--headless", "--fast", "--clock", str(CLOCK), "--root",
                             str(out / "root"), "--script", str(script), *extra], capture_output=True, text=True,
                            timeout=300)
    if result.returncode != 0:
        raise AssertionError(f"native run {name}: {result.returncode} {result.stderr}")
    return out


def native_shot(name, lines, extra=(), end="quit"):
    """The native build's headless screenshot after `lines`, on a fresh device with the packs installed."""
    out = Path(ARGS.out) / "native" / name
    native_run(name, lines + [f"shot {out / 'shot.png'}"], extra, end)
    return rgb565(png_pixels(out / "shot.png"))


def native_shots(name, runs, files=None):
    """The native build's headless screenshots on a fresh device with the packs installed (and `files` put into
    the game's folder): one run of the program per list of script lines, each on the device the last one left, a
    line "shot NAME" naming a picture. Returns the pictures by name."""
    out = installed_root(name).parent
    for file, data in (files or {}).items():
        (out / "root" / GAME_FOLDER / file).write_bytes(data)
    for number, lines in enumerate(runs):
        script = out / f"script-{number}.txt"
        script.write_text("\n".join(lines + ["quit"]) + "\n", encoding="utf-8")
        result = subprocess.run([str(Path(ARGS.quorble).resolve()), "--headless", "--fast", "--clock", str(CLOCK),
                                 "--root", str(out / "root"), "--script", script.name], cwd=out,
                                capture_output=True, text=True, timeout=300)
        if result.returncode != 0:
            raise AssertionError(f"native run {name}: {result.returncode} {result.stderr}")
    return {png.stem: rgb565(png_pixels(png)) for png in out.glob("*.png")}


def saved_game(total, points, level, cells):
    """A "save.dat" of a Classic game: points, level and the cells column by column."""
    return struct.pack("<iiii", total, points, 0, level) + bytes(v & 0xFF for v in cells)


@functools.lru_cache(maxsize=None)
def native_recorded_game():
    """A short Classic game played natively and left unfinished: its device folder and its share code."""
    rng = random.Random(3)
    lines = [f"tap {CLASSIC[0]} {CLASSIC[1]}", "wait 3000"]
    for _ in range(14):
        lines += [f"tap {24 * rng.randrange(10) + 12} {NAV + 24 * rng.randrange(10) + 12}", "wait 1200"]
    out = native_run("recorded", lines)
    printed = subprocess.run([ARGS.quorble, "--root", str(out / "root"), "--last-replay"], capture_output=True,
                             text=True, timeout=60)
    if printed.returncode != 0 or not printed.stdout.strip():
        raise AssertionError(f"--last-replay: {printed.returncode} {printed.stderr}")
    return out / "root", printed.stdout.strip()


def group_of(board, col, row):
    """The cells of the group of equal colours (values 0 to 4) at (col, row), as the game floods it."""
    value = board[col * 10 + row]
    if not 0 <= value <= 4:
        return []
    seen, todo = {(col, row)}, [(col, row)]
    while todo:
        c, r = todo.pop()
        for n in ((c + 1, r), (c - 1, r), (c, r + 1), (c, r - 1)):
            if 0 <= n[0] < 10 and 0 <= n[1] < 10 and n not in seen and board[n[0] * 10 + n[1]] == value:
                seen.add(n)
                todo.append(n)
    return sorted(seen)


def find_swap(board):
    """An Extreme swap of two neighbouring colours that makes a group of three or more: the cell to select, its
    neighbour to tap, the board after the swap and the cells of the group it makes."""
    for col in range(10):
        for row in range(10):
            for other in ((col + 1, row), (col, row + 1)):
                if other[0] > 9 or other[1] > 9:
                    continue
                a, b = board[col * 10 + row], board[other[0] * 10 + other[1]]
                if not (0 <= a <= 4 and 0 <= b <= 4) or a == b:
                    continue
                swapped = list(board)
                swapped[col * 10 + row], swapped[other[0] * 10 + other[1]] = b, a
                for cell in ((col, row), other):
                    group = group_of(swapped, *cell)
                    if len(group) >= 3:
                        return (col, row), other, swapped, group
    raise AssertionError("the board offers no swap that makes a group")


def press(page, key, code=None, vk=0, modifiers=0, text=None):
    """One key pressed and released, as a keyboard sends it."""
    for kind in ("keyDown", "keyUp"):
        event = {"type": kind, "key": key, "code": code if code is not None else key, "modifiers": modifiers,
                 "windowsVirtualKeyCode": vk}
        if kind == "keyDown" and text:
            event["text"] = text
        page.send("Input.dispatchKeyEvent", event)


def type_text(page, text):
    for c in text:
        if c == " ":
            press(page, " ", "Space", 32, text=" ")
        elif c.isascii() and c.isalpha():
            press(page, c, "Key" + c.upper(), text=c)
        else:
            press(page, c, "", text=c)  # a character of no key of the game's own: an accented letter


def one_pair_game():
    """A saved Classic game whose one pair, popped, ends it (game_over.py's) with 312 points; the tap that pops it."""
    pair = (8, 0)
    cells = [0 if row == 0 and col >= 8 else 1 + (col + 2 * row) % 4 for col in range(10) for row in range(10)]
    return saved_game(300, 10, 2, cells), (24 * pair[0] + 12, NAV + 24 * pair[1] + 12)


def with_checksum(code, change):
    """The code's bytes changed by `change`, with the checksum made right again: a forged code."""
    data = bytearray(base64.urlsafe_b64decode(code + "=" * (-len(code) % 4)))
    change(data)
    data[-4:] = struct.pack("<I", zlib.crc32(bytes(data[:-4])))
    return base64.urlsafe_b64encode(bytes(data)).decode().rstrip("=")


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = ARGS.site
        cls.server = Server(cls.site, isolate=True)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.browser = cdp.Browser()
        self.addCleanup(self.browser.close)

    def open(self, url=None, browser=None):
        page = (browser or self.browser).new_page()
        page.goto(url or self.server.url)
        return page

    def wait_started(self, page, timeout=90):
        page.wait_for("typeof Module !== 'undefined' && Module.framesShown > 0", timeout, "the first frame")

    def wait_rows(self, page, expected, rows, timeout=30, what="the picture", columns=(0, W)):
        """Waits until the canvas shows `expected` in rows [top, bottom) (of `columns`, [left, right))."""
        deadline = time.monotonic() + timeout
        got = None

        def part(picture):
            return [row[columns[0] * 3:columns[1] * 3] for row in picture[rows[0]:rows[1]]]
        while time.monotonic() < deadline:
            got = canvas_rows(page)
            if part(got) == part(expected):
                return
            time.sleep(0.2)
        differing = [rows[0] + y for y, (a, b) in enumerate(zip(part(got), part(expected))) if a != b]
        shown = Path(ARGS.out) / f"{self.id().rsplit('.', 1)[-1]}-shown.png"
        write_png(shown, *page.screen())
        self.fail(f"{what}: rows {differing[:5]}... differ from the native picture (the page's is {shown})")

    def test_title_shows(self):
        title = native_shot("title", ["wait 1000"])
        page = self.open()
        self.wait_started(page)
        # The title and the score tables take turns every 5 s: the title comes back within 15 s.
        self.wait_rows(page, title, (NAV, H), what="the title")
        notes = page.eval("document.getElementById('notes').hidden ? '' : document.getElementById('notes').textContent")
        self.assertEqual(notes, "", "the page shows a note")

    def settle(self, page, quiet=0.6, timeout=30):
        """Waits until the page has presented no frame for `quiet` seconds (the board at rest)."""
        deadline = time.monotonic() + timeout
        last, since = page.eval("Module.framesShown"), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = page.eval("Module.framesShown")
            if now != last:
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
        self.fail("the page never came to rest")

    def pop_somewhere(self, page, tap):
        """Taps the cells one by one, each on a board at rest, until one pops a group."""
        for col in range(10):
            for row in range(10):
                self.settle(page)
                score = canvas_rows(page)[SCORE_ROWS[0]:SCORE_ROWS[1]]
                cues = page.eval("Module.quorbleAudio.log.length")
                tap(24 * col + 12, NAV + 24 * row + 12)
                self.settle(page)
                # A pop changes the score bar and is heard: its cues reach Web Audio (the page keeps a log of
                # what it played; a cue due while another plays is dropped, so one may be all). The level
                # screen giving way to the board changes the score bar in silence.
                heard = page.eval("Module.quorbleAudio.log.length") > cues
                if heard and canvas_rows(page)[SCORE_ROWS[0]:SCORE_ROWS[1]] != score:
                    return
        self.fail("no tap on the board changed the score bar with a cue")

    def test_classic_by_pointer(self):
        page = self.open()
        self.wait_started(page)
        page.click(*CLASSIC)
        time.sleep(2.5)  # the level screen
        self.pop_somewhere(page, page.click)

    def test_extreme_by_touch(self):
        """An Extreme select, swap and pop by touch. The page's script only dumps the game's state, which tells the
        test the board; after the pop the page quits and the native program watches what the page recorded, which
        must end on the board the page shows."""
        page = self.browser.new_page()
        dumps = "".join("dump out/state.json\nwait 200\n" for _ in range(1500))
        page.send("Page.addScriptToEvaluateOnNewDocument",
                  {"source": "window.quorbleTestFiles = " + json.dumps({"script.txt": dumps}) + ";"})
        page.goto(self.server.url + "?args=--script%20script.txt")
        self.wait_started(page)
        page.game_state(lambda d: d["state"] == 256, "the title")
        page.tap_touch(*EXTREME)
        start = page.game_state(lambda d: d["state"] == 1 and d["extremeMode"] == 1, "the Extreme board")
        selected, neighbour, swapped, group = find_swap(start["board"])

        def touch(cell):
            page.tap_touch(24 * cell[0] + 12, NAV + 24 * cell[1] + 12)

        touch(selected)
        page.game_state(lambda d: (d["selCol"], d["selRow"]) == selected, "the selection")
        touch(neighbour)
        page.game_state(lambda d: d["state"] == 1 and d["board"] == swapped, "the swap")
        for _ in range(2):  # the first tap selects, the second pops the group
            touch(group[0])
        popped = page.game_state(lambda d: d["state"] == 1 and d["levelPoints"] > 0, "the pop")
        self.assertEqual(popped["levelPoints"], len(group) * (len(group) - 2))

        # Ctrl+Q quits as on the desktop, keeping the game's record in "lastgame.dat".
        for kind in ("keyDown", "keyUp"):
            page.send("Input.dispatchKeyEvent", {"type": kind, "key": "q", "code": "KeyQ", "modifiers": 2,
                                                 "windowsVirtualKeyCode": 81})
        page.wait_for("Module.exitCode !== undefined", 60, "the page to quit")
        self.assertFalse(page.eval("document.getElementById('ended').hidden"), "no word that the game ended")
        recorded = page.eval("btoa(String.fromCharCode.apply(null, "
                             f"FS.readFile('{IN_PAGE}/lastgame.dat')))")
        root = installed_root("extreme-recorded")
        (root / GAME_FOLDER / "lastgame.dat").write_bytes(base64.b64decode(recorded))
        printed = subprocess.run([ARGS.quorble, "--root", str(root), "--last-replay"], capture_output=True,
                                 text=True, timeout=60)
        self.assertEqual(printed.returncode, 0, printed.stderr)
        out = Path(ARGS.out) / "native" / "extreme-watched"
        native_run("extreme-watched", ["wait 30000", f"dump {out / 'final.json'}"],
                   ("--replay", printed.stdout.strip(), "--speed", "8"), end="press Escape")
        watched = json.loads((out / "final.json").read_text())
        self.assertEqual((watched["board"], watched["levelPoints"]), (popped["board"], popped["levelPoints"]))

    def choose_deutsch(self):
        """Game > Language > Deutsch by taps; the menu bar then reads "Spiel" as the native build draws it."""
        german = native_shot("deutsch", [f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}",
                                         f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}",
                                         f"tap {DEUTSCH_ITEM[0]} {DEUTSCH_ITEM[1]}", "wait 500"])
        page = self.open()
        self.wait_started(page)
        self.tap_in_turn(page, (GAME_BUTTON, LANGUAGE_ITEM, DEUTSCH_ITEM))
        self.wait_rows(page, german, MENU_BAR_ROWS, what="the menu bar in German")
        return page, german

    def tap_in_turn(self, page, points):
        """Each tap opens what the next one hits: it waits for the frame that shows it, under load too."""
        for point in points:
            self.settle(page)
            shown = page.eval("Module.framesShown")
            page.click(*point)
            page.wait_for(f"Module.framesShown > {shown}", 30, f"a frame after the tap at {point}")

    def test_about_by_taps(self):
        """Game > About by taps shows the About box as the native build draws it."""
        taps = [GAME_BUTTON, ABOUT_ITEM]
        native = native_shot("about", [line for x, y in taps for line in (f"tap {x} {y}", "wait 500")])
        page = self.open()
        self.wait_started(page)
        self.tap_in_turn(page, taps)
        self.wait_rows(page, native, ABOUT_BOX[0], columns=ABOUT_BOX[1], what="the About box")

    def test_language_deutsch_by_taps(self):
        self.choose_deutsch()

    def test_reload_keeps_the_language(self):
        page, german = self.choose_deutsch()
        # The registry's replace reaches the browser's storage soon after, without the page being hidden.
        page.wait_for("Module.flushes > 0", 30, "a flush to storage")
        self.reload(page)
        self.wait_rows(page, german, MENU_BAR_ROWS, what="the menu bar in German after the reload")

    def reload(self, page):
        """Reloads the page once nothing waits to reach storage, without hiding it first (as a killed tab goes)."""
        page.wait_for("Module.quorbleStored()", 30, "the files in storage")
        page.eval("window.beforeReload = true")
        page.send("Page.reload", {"ignoreCache": False})
        page.wait_for("!window.beforeReload && typeof Module !== 'undefined' && Module.framesShown > 0", 90,
                      "the reloaded page")

    def test_reload_keeps_the_game_in_progress(self):
        page = self.open()
        self.wait_started(page)
        page.click(*CLASSIC)
        time.sleep(2.5)  # the level screen
        for _ in range(3):
            self.pop_somewhere(page, page.click)
        self.settle(page)
        before = canvas_rows(page)
        self.assertTrue(page.eval(SAVE_SHOWN), "no checkpoint at rest")
        self.reload(page)
        self.wait_rows(page, before, (NAV, H), what="the game as it stood before the reload")

    def test_reload_keeps_the_high_score_just_entered(self):
        # "tester" files 312 points.
        save, tap = one_pair_game()
        # The name dialog, the table after the entry, and on the next start the Classic table (title, Extreme
        # table, title, Classic table: 5 s each).
        shots = native_shots("high-score", [
            ["wait 1000", "shot resumed.png", f"tap {tap[0]} {tap[1]}", "wait 1500", "shot dialog.png",
             "key tester", "press Return", "wait 500", "shot entered.png"],
            ["wait 16000", "shot classic-table.png"],
        ], {"save.dat": save})
        page = self.resumed(save, shots["resumed"])
        page.click(*tap)
        # Above the soft keyboard, some of whose arrows the page draws from another font than the desktop.
        self.wait_rows(page, shots["dialog"], (NAV, 200), what="the name dialog")
        type_text(page, "tester")
        press(page, "Enter", "Enter", 13)
        self.wait_rows(page, shots["entered"], (NAV, H), what="the score table with the entry")
        self.assertFalse(page.eval(SAVE_SHOWN), "a finished game left a save")
        self.reload(page)
        self.wait_rows(page, shots["classic-table"], (NAV, H), timeout=60, what="the Classic table after the reload")

    def resumed(self, save, picture):
        """A page whose device holds the saved game `save`, resumed to `picture` by a reload."""
        page = self.open()
        self.wait_started(page)
        # Put in place at the title, which leaves it alone (hiding the page as it goes checkpoints only a game), or
        # read by a start not yet over, which puts its checkpoint back at once: the next start resumes it.
        page.eval(f"FS.writeFile('{IN_PAGE}/save.dat', new Uint8Array({list(save)})); Module.quorbleFlush()")
        self.reload(page)
        self.wait_rows(page, picture, (NAV, H), what="the saved game resumed")
        return page

    def a_game_in_progress(self, page):
        """The page's device given a saved game in progress, resumed by a reload; returns its picture."""
        save, _ = one_pair_game()
        page.eval(f"FS.writeFile('{IN_PAGE}/save.dat', new Uint8Array({list(save)})); Module.quorbleFlush()")
        self.reload(page)
        page.wait_for("Module.page.status && Module.page.status.screen === 3", 60, "the saved game resumed")
        self.settle(page)
        return canvas_rows(page)

    def test_a_reload_during_the_name_entry_keeps_the_score(self):
        """The page reloaded (or killed) while the name is typed comes back to the name entry, and the name typed
        then, accents and all, stands in the table as the native build draws it."""
        save, tap = one_pair_game()
        shots = native_shots("name-entry", [
            ["wait 1000", "shot resumed.png", f"tap {tap[0]} {tap[1]}", "wait 1500", "shot dialog.png",
             "key Dana \u00d6", "press Return", "wait 500", "shot entered.png"],
        ], {"save.dat": save})
        page = self.resumed(save, shots["resumed"])
        page.click(*tap)
        self.wait_rows(page, shots["dialog"], (NAV, 200), what="the name dialog")
        type_text(page, "Da")
        self.reload(page)
        self.wait_rows(page, shots["dialog"], (NAV, 200), what="the name dialog after the reload")
        type_text(page, "Dana \u00d6")
        press(page, "Enter", "Enter", 13)
        self.wait_rows(page, shots["entered"], (NAV, H), what="the score table with \"Dana \u00d6\"")
        self.assertFalse(page.eval(f"FS.readdir('{IN_PAGE}').includes('entry.dat')"), "the entry was kept on")

    def test_exit_says_the_game_ended_and_plays_again(self):
        page = self.open()
        self.wait_started(page)
        self.tap_in_turn(page, (GAME_BUTTON,))
        page.click(*EXIT_ITEM)
        page.wait_for("!document.getElementById('ended').hidden", 60, "the page's word that the game ended")
        self.assertEqual(page.eval("document.getElementById('ended-text').textContent"), "Quorble has ended.")
        self.assertEqual(page.eval("document.activeElement.id"), "again")
        page.eval("window.beforeReload = true")
        press(page, "Enter", "Enter", 13, text="\r")  # on the focused "Play again"
        page.wait_for("!window.beforeReload && typeof Module !== 'undefined' && Module.framesShown > 0", 90,
                      "the game started again")

    def test_colours_at_every_size(self):
        """The day's board at phone, tablet and desktop sizes is the native picture, pixel for pixel of the screen."""
        board = native_shot("daily", ["wait 3000"], ("--daily",))
        for width, height, scale in VIEWPORTS:
            with self.subTest(f"{width} x {height} at {scale}"):
                page = self.browser.new_page(width, height, scale)
                try:
                    page.send("Page.addScriptToEvaluateOnNewDocument", {"source": "window.quorbleTestFiles = {};"})
                    page.goto(f"{self.server.url}?args=--clock%20{CLOCK}#daily")
                    self.wait_started(page)
                    self.assertEqual(page.eval("[Module.quorbleView.canvasWidth, Module.quorbleView.canvasHeight]"),
                                     [round(width * scale), round(height * scale)], "the canvas is not the page's size")
                    self.wait_rows(page, board, (NAV, H), what=f"the daily board at {width} x {height} x {scale}")
                finally:
                    page.close()  # its tab lets go of the device for the next

    def test_a_daily_link_keeps_the_game_in_progress(self):
        """A daily board from a link plays on a device of its own and says so; back, the player's game stands as
        it was, and what the player chose meanwhile (the language) is the player's."""
        german = native_shot("deutsch", [f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}",
                                         f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}",
                                         f"tap {DEUTSCH_ITEM[0]} {DEUTSCH_ITEM[1]}", "wait 500"])
        page = self.open()
        self.wait_started(page)
        before = self.a_game_in_progress(page)
        page.eval("window.beforeLeaving = true; location.hash = '#daily'")
        page.wait_for("!window.beforeLeaving && typeof Module !== 'undefined' && Module.page.status && "
                      "Module.page.status.dailyDate > 0", 90, "the daily board")
        self.assertRegex(page.eval("document.getElementById('playing').textContent"),
                         r"^Daily board \d{4}-\d\d-\d\d$")
        self.settle(page)
        self.assertNotEqual(canvas_rows(page)[NAV:NAV + 240], before[NAV:NAV + 240])
        self.tap_in_turn(page, (GAME_BUTTON, LANGUAGE_ITEM, DEUTSCH_ITEM))
        game_menu = (0, 36)  # "Spiel": the rules button beside it shows in a game only
        self.wait_rows(page, german, MENU_BAR_ROWS, what="the daily game's menu bar in German", columns=game_menu)
        page.wait_for("Module.quorbleStored()", 30, "the files in storage")
        page.eval("window.beforeLeaving = true; document.getElementById('back').click()")
        page.wait_for("!window.beforeLeaving && typeof Module !== 'undefined' && Module.framesShown > 0", 90,
                      "the player's own game")
        self.wait_rows(page, before, (NAV, MENU_BAR_ROWS[0]), what="the game in progress, as it stood")
        self.wait_rows(page, german, MENU_BAR_ROWS, what="the player's menu bar in German", columns=game_menu)

    def test_focus_order_and_the_accessibility_tree(self):
        """Tab and Shift+Tab move between the game and the page's controls with a visible ring; the canvas and the
        controls are named, the live region says what shows; a German browser's first start plays in German, and
        the page's language follows."""
        german = native_shot("deutsch", [f"tap {GAME_BUTTON[0]} {GAME_BUTTON[1]}",
                                         f"tap {LANGUAGE_ITEM[0]} {LANGUAGE_ITEM[1]}",
                                         f"tap {DEUTSCH_ITEM[0]} {DEUTSCH_ITEM[1]}", "wait 500"])
        page = self.browser.new_page(width=520)  # room for the controls beside the screen
        page.send("Emulation.setUserAgentOverride", {"userAgent": "Mozilla/5.0 Quorble test",
                                                     "acceptLanguage": "de-DE,de"})
        page.goto(self.server.url)
        self.wait_started(page)
        self.wait_rows(page, german, MENU_BAR_ROWS, what="the menu bar in German on the first start")
        page.wait_for("document.documentElement.lang === 'de-DE'", 30, "the page's lang following the game")
        focused = []
        for modifiers in (0, 0, 0, 8, 8):
            press(page, "Tab", "Tab", 9, modifiers)
            focused.append(page.eval("document.activeElement.id"))
        self.assertEqual(focused, ["screen", "share", "help-button", "share", "screen"])
        self.assertEqual(page.eval("getComputedStyle(document.activeElement).outlineStyle"), "solid")
        page.send("Accessibility.enable")
        nodes = page.send("Accessibility.getFullAXTree")["nodes"]
        named = {(n.get("role", {}).get("value"), n.get("name", {}).get("value", "")) for n in nodes}
        game = [name for role, name in named if role == "application"]
        self.assertEqual(len(game), 1, named)
        self.assertTrue(game[0].startswith("Quorble: Title"), game[0])
        self.assertTrue({("button", "Copy replay link"), ("button", "Keys")} <= named, named)
        live = [n for n in nodes if any(p["name"] == "live" and p["value"]["value"] == "polite"
                                        for p in n.get("properties", []))]
        self.assertTrue(live, "no live region")
        # The game's keys while the canvas has the focus: Return twice starts Classic, and the region says so.
        press(page, "Enter", "Enter", 13)
        press(page, "Enter", "Enter", 13)
        page.wait_for("document.getElementById('speech').textContent.indexOf('Classic, level 1') >= 0", 30,
                      "the level screen said")
        # F2 is the page's New Game (the browser keeps Ctrl+N): the game left, the title to choose the next.
        page.wait_for("Module.page.status.screen === 3", 30, "the board")
        press(page, "F2", "F2", 113)
        page.wait_for("Module.page.status.screen === 0", 30, "the title after New Game")

    def touch_screen(self, page, x, y):
        """A finger on screen pixel (x, y), wherever the picture lies in the page."""
        at = page.eval(f"(() => {{ const b = Module.page.pictureBox(); return [b.left + ({x} + 0.5) * "
                       f"b.pagePerScreenPixel, b.top + ({y} + 0.5) * b.pagePerScreenPixel]; }})()")
        page.tap_touch(*at)

    def touch_targets(self, page):
        """The page's own targets for a finger now shown: [label, left, top, width, height] each."""
        return page.eval("[...document.querySelectorAll('#touch button')].map(b => { const r = "
                         "b.getBoundingClientRect(); return [b.textContent, r.left, r.top, r.width, r.height]; })")

    def test_touch_targets_for_a_finger(self):
        """On a phone, upright and sideways, a menu opened by finger comes again as rows of at least 40 CSS pixels
        (beside the picture where the screen's shape leaves room there), and a row tapped does what the menu's does;
        the name is typed on a keyboard of the page's own with keys of that size."""
        taps = [GAME_BUTTON, ABOUT_ITEM]
        native = native_shot("about-by-finger", [line for x, y in taps for line in (f"tap {x} {y}", "wait 500")])
        for width, height, scale in [(360, 780, 3), (780, 360, 3)]:
            with self.subTest(f"{width} x {height}"):
                page = self.browser.new_page(width, height, scale)
                try:
                    page.goto(self.server.url)
                    self.wait_started(page)
                    self.settle(page)
                    self.touch_screen(page, *GAME_BUTTON)
                    page.wait_for("Module.page.sheetShown() === 'menu'", 30, "the menu's rows for a finger")
                    rows = self.touch_targets(page)
                    self.assertTrue(all(w >= 40 and h >= 40 for _, _, _, w, h in rows), rows)
                    if width > height:
                        # Once the finger is lifted the picture keeps to the left of the rows.
                        page.wait_for("(() => { const b = Module.page.pictureBox(), s = document.getElementById("
                                      "'touch').getBoundingClientRect(); return b.left + b.width <= s.left + 0.5; })()",
                                      30, "the rows beside the picture")
                    about = next(r for r in rows if r[0] == "About")
                    page.tap_touch(about[1] + about[3] / 2, about[2] + about[4] / 2)
                    self.wait_rows(page, native, ABOUT_BOX[0], columns=ABOUT_BOX[1], what="the About box")
                    self.assertFalse(page.eval("Module.page.sheetShown()"), "the rows stayed after the choice")
                finally:
                    page.close()

        save, tap = one_pair_game()
        shots = native_shots("name-by-finger", [
            ["wait 1000", "shot resumed.png", f"tap {tap[0]} {tap[1]}", "wait 1500", "key tester", "press Return",
             "wait 500", "shot entered.png"],
        ], {"save.dat": save})
        page = self.browser.new_page(360, 780, 3)
        page.goto(self.server.url)
        self.wait_started(page)
        page.eval(f"FS.writeFile('{IN_PAGE}/save.dat', new Uint8Array({list(save)})); Module.quorbleFlush()")
        self.reload(page)
        self.wait_rows(page, shots["resumed"], (NAV, H), what="the saved game resumed")
        self.touch_screen(page, *tap)
        page.wait_for("Module.page.sheetShown() === 'keyboard'", 30, "the keyboard for a finger")
        keys = {label: (x + w / 2, y + h / 2) for label, x, y, w, h in self.touch_targets(page)}
        self.assertTrue(all(w >= 40 and h >= 40 for _, _, _, w, h in self.touch_targets(page)))
        for key in "tester":
            page.tap_touch(*keys[key])
        page.tap_touch(*keys["OK"])
        self.wait_rows(page, shots["entered"], (NAV, H), what="the table with the name typed by finger")
        self.assertFalse(page.eval("Module.page.sheetShown()"), "the keyboard stayed after the name entry")

    def test_storage_refused(self):
        # As where storage is denied (private browsing, a sandboxed frame): IndexedDB refuses to open.
        page = self.browser.new_page()
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "IDBFactory.prototype.open = function () { throw new DOMException("
            "'access to the Indexed Database API is denied in this context', 'SecurityError'); };")})
        page.goto(self.server.url)
        self.wait_started(page)
        page.click(*CLASSIC)
        time.sleep(2.5)
        self.pop_somewhere(page, page.click)
        page.eval("Module.quorbleFlush()")
        self.assertEqual(page.eval(NOTES.format("storage") + ".length"), 1)
        self.assertEqual(page.eval(NOTES.format("isolation") + ".length"), 0)

    def test_a_second_tab_takes_the_game_over_or_waits(self):
        """A second tab offers to take the game over and does so cleanly: the first ends its program, stores its
        files and says where the game went, and the second plays on from them. A tab that waits starts by itself
        once the one playing closes."""
        first = self.open()
        self.wait_started(first)
        board = self.a_game_in_progress(first)
        second = self.open()
        second.wait_for(NOTES.format("tab") + ".length === 1", 30, "the offer to take the game over")
        self.assertFalse(second.eval("Module.framesShown > 0"))
        second.eval(NOTES.format("tab") + "[0].querySelector('button').click()")
        first.wait_for("!document.getElementById('ended').hidden", 60, "the first tab letting go")
        self.assertIn("another tab", first.eval("document.getElementById('ended-text').textContent"))
        self.wait_started(second)
        self.wait_rows(second, board, (NAV, H), what="the game taken over")
        # The first tab asks again, and waits: the second closing lets it start by itself.
        first.eval("window.beforeReload = true; document.getElementById('again').click()")
        first.wait_for("!window.beforeReload && " + NOTES.format("tab") + ".length === 1", 30, "the waiting tab")
        second.close()
        self.wait_started(first)
        self.wait_rows(first, board, (NAV, H), what="the game, in the tab that waited")

    def test_the_server_sends_precompressed_files(self):
        """web/serve.py sends the brotli form to a browser that takes it, else gzip, else the file itself, always
        saying so (Vary), and a file not changed since the browser's copy as such (304)."""
        site = Path(self.site)
        for accept, coding, body in [("br", "br", "quorble.wasm.br"), ("gzip, br;q=0", "gzip", "quorble.wasm.gz"),
                                     ("identity", None, "quorble.wasm"), ("", None, "quorble.wasm")]:
            with self.subTest(accept or "no Accept-Encoding"):
                request = urllib.request.Request(self.server.url + "quorble.wasm", headers={"Accept-Encoding": accept})
                with urllib.request.urlopen(request) as reply:
                    self.assertEqual(reply.headers.get("Content-Encoding"), coding)
                    self.assertEqual(reply.headers.get("Content-Type"), "application/wasm")
                    self.assertEqual(reply.headers.get("Vary"), "Accept-Encoding")
                    self.assertEqual(reply.headers.get("Cross-Origin-Embedder-Policy"), "require-corp")
                    self.assertEqual(reply.read(), (site / body).read_bytes())
                    modified = reply.headers["Last-Modified"]
        request = urllib.request.Request(self.server.url + "quorble.wasm",
                                         headers={"Accept-Encoding": "br", "If-Modified-Since": modified})
        with self.assertRaises(urllib.error.HTTPError) as unchanged:
            urllib.request.urlopen(request)
        self.assertEqual(unchanged.exception.code, 304)
        self.assertEqual(gzip.decompress((site / "quorble.js.gz").read_bytes()), (site / "quorble.js").read_bytes())

    def test_host_without_isolation_headers(self):
        plain = Server(self.site, isolate=False)
        self.addCleanup(plain.stop)
        page = self.open(plain.url)
        # The service worker adds the headers; the first visit reloads once.
        self.wait_started(page, timeout=120)
        self.assertTrue(page.eval("crossOriginIsolated"))

    def device_files(self, page):
        return page.eval(f"FS.readdir('{IN_PAGE}').filter(n => n.endsWith('.dat'))")

    def test_replay_link_round_trip(self):
        """The page's "Copy replay link" gives the link of the last game, and the link plays that game in the
        page to the picture the native --replay ends on, writing nothing of the watcher's."""
        root, code = native_recorded_game()
        final = native_shot("watched", ["wait 90000"], ("--replay", code), end="press Escape")
        # The player's device holds the native game as its last: the page reads it with the game's own code.
        page = self.open_sized(self.server.url, 520)  # room for the control beside the screen
        self.wait_started(page)
        data = base64.b64encode((root / GAME_FOLDER / "lastgame.dat").read_bytes()).decode()
        page.eval(f"FS.writeFile('{IN_PAGE}/lastgame.dat', "
                  f"Uint8Array.from(atob('{data}'), c => c.charCodeAt(0))), true")
        box = page.eval("(() => { const r = document.getElementById('share').getBoundingClientRect();"
                        " return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null; })()")
        self.assertIsNotNone(box, "no room was found for the control beside the screen")
        try:  # where the browser lets the test read the clipboard
            self.browser.send("Browser.grantPermissions", {"origin": self.server.url.rstrip("/"),
                                                           "permissions": ["clipboardReadWrite"]})
        except cdp.BrowserError:
            pass
        page.click(*box)
        # On the clipboard, or shown to be copied by hand where the clipboard is refused.
        link = page.wait_for("(document.querySelector('#notes p[data-kind=link] input') || {}).value || "
                             "navigator.clipboard.readText().catch(() => '')", 30, "the replay link")
        self.assertEqual(link, self.server.url + "#replay=" + code)

        watcher = cdp.Browser()
        self.addCleanup(watcher.close)
        page = self.open(link, watcher)
        self.wait_started(page)
        # The page says what plays; "+" doubles the pace and "Skip to end" shows the end at once.
        page.wait_for("Module.page.status && Module.page.status.watching", 30, "the replay under way")
        self.assertEqual(page.eval("document.getElementById('playing').textContent"), "Replay")
        page.eval("document.getElementById('faster').click()")
        page.wait_for("document.getElementById('pace').textContent === '\u00d72'", 30, "the pace doubled")
        page.eval("document.getElementById('skip').click()")
        self.wait_rows(page, final, (NAV, H), timeout=60, what="the replay's last picture")
        page.wait_for("document.getElementById('skip').disabled", 30, "the end of the replay told")
        self.assertEqual(self.device_files(page), [])
        self.assertFalse(page.eval("document.getElementById('notes').hidden === false"))
        # Escape ends the watching, as on the desktop; the page goes on to the game at its plain address.
        page.eval("window.beforeLeaving = true")
        for kind in ("keyDown", "keyUp"):
            page.send("Input.dispatchKeyEvent", {"type": kind, "key": "Escape", "code": "Escape",
                                                 "windowsVirtualKeyCode": 27})
        page.wait_for("!window.beforeLeaving && location.hash === '' && typeof Module !== 'undefined' && "
                      "Module.framesShown > 0", 90, "the game after the watching")

    def test_damaged_links_are_refused(self):
        _, code = native_recorded_game()
        middle = len(code) // 2
        cases = {
            "a changed letter": code[:middle] + ("A" if code[middle] != "A" else "B") + code[middle + 1:],
            "a forged score": with_checksum(code, lambda d: d.__setitem__(2, d[2] ^ 1)),
            "a foreign character": code[:middle] + "%3Cb%3E" + code[middle:],
            "an address": "https://example.com/x.js",
        }
        for what, bad in cases.items():
            with self.subTest(what):
                page = self.open(self.server.url + "#replay=" + bad)
                page.wait_for("document.querySelector('#notes p[data-kind=replay]') !== null", 90, "the note")
                # Refused before the device starts: the program ends at once, or never begins.
                page.wait_for("runtimeInitialized && (Module.exitCode === 2 || Module.noInitialRun)", 90,
                              "the program to stop")
                self.assertFalse(page.eval("Module.framesShown > 0"), "a refused replay showed a frame")
                if what == "an address":
                    # The refusal leads into the game at the page's plain address.
                    page.eval("window.beforeLeaving = true; " + NOTES.format("replay") +
                              "[0].querySelector('button').click()")
                    page.wait_for("!window.beforeLeaving && location.hash === '' && typeof Module !== 'undefined' "
                                  "&& Module.framesShown > 0", 90, "the game after the refusal")
                page.close()

    def open_sized(self, url, width):
        page = self.browser.new_page(width=width)
        page.goto(url)
        return page

    def test_insecure_host_without_isolation_headers(self):
        # Neither the headers nor a service worker (an address other than localhost, over plain HTTP): the page
        # says what the host must do instead of showing a blank canvas.
        plain = Server(self.site, isolate=False)
        self.addCleanup(plain.stop)
        browser = cdp.Browser(extra_args=["--host-resolver-rules=MAP quorble.test 127.0.0.1", "--no-proxy-server"])
        self.addCleanup(browser.close)
        page = self.open(plain.url.replace("127.0.0.1", "quorble.test"), browser)
        page.wait_for(NOTES.format("isolation") + ".length === 1", 30, "the note")
        note = page.eval(NOTES.format("isolation") + "[0].textContent")
        self.assertIn('"Cross-Origin-Opener-Policy: same-origin"', note)
        self.assertFalse(page.eval("isSecureContext || typeof Module !== 'undefined'"))

    def test_offline_second_visit(self):
        page = self.open()
        self.wait_started(page)
        page.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", 60, "the service worker")
        page.wait_for("caches.keys().then(k => Promise.all(k.map(n => caches.open(n).then(c => c.keys()))))"
                      ".then(l => l.flat().length > 5)", 60, "the cached site")
        page.send("Network.enable")
        page.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0, "downloadThroughput": -1,
                                                       "uploadThroughput": -1})
        page.eval("window.beforeReload = true")
        page.send("Page.reload", {"ignoreCache": False})
        page.wait_for("!window.beforeReload && typeof Module !== 'undefined' && Module.framesShown > 0", 90,
                      "the page, offline")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--quorble", required=True, help="the native program, for the reference pictures")
    parser.add_argument("--install", required=True, help="the native quorble-install")
    parser.add_argument("--out", default=None)
    parser.add_argument("tests", nargs="*")
    ARGS = parser.parse_args()
    if ARGS.out is None:
        ARGS.out = tempfile.mkdtemp(prefix="quorble-web-test-")
    unittest.main(argv=[sys.argv[0], "-v", *ARGS.tests])


if __name__ == "__main__":
    main()
