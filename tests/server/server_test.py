#!/usr/bin/env python3
"""quorble-server from outside, as clients and other servers meet it: one table of hostile requests, each refused
with its reason and changing nothing; honest daily games taken, ranked and sent again; the limits of the transport;
and two server processes on one PostgreSQL under a storm of concurrent submits, serving one board afterwards."""
import argparse
import base64
import concurrent.futures
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pg_proxy import HoldingProxy  # noqa: E402
from server_run import KEY, TODAY, Server, codes, key_of, wait_until  # noqa: E402
from with_postgres import Postgres  # noqa: E402

HERE = Path(__file__).resolve().parent
ARGS = None
DAY = TODAY.replace("-", "")


class Hostile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Path(tempfile.mkdtemp(prefix="quorble-server-test-"))
        cls.server = Server(ARGS.server, cls.work / "scores.db", ARGS.out, "--submits-per-minute", "0",
                            "--request-seconds", "2")
        cls.honest = codes(ARGS.codes, "daily", "classic", DAY, 3)
        # The board as the hostile requests find it: one honest game under a name of its own.
        status, answer = cls.server.submit(cls.honest[0], "Owner", key_of("Owner"))
        assert status == 201, answer

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_each_hostile_request_is_refused_and_changes_nothing(self):
        v1 = codes(ARGS.codes, "version1", "classic", DAY)[0]
        honest = self.honest[1]
        flipped = honest[:40] + ("A" if honest[40] != "A" else "B") + honest[41:]
        cases = [
            # (what, method, path, body, status, refusals)
            ("a forged score", "POST", "/api/v1/scores", {"code": codes(ARGS.codes, "forged", DAY)[0],
                                                          "name": "Mallory", "key": KEY}, 422, {"does-not-replay"}),
            ("a damaged code", "POST", "/api/v1/scores", {"code": flipped, "name": "Mallory", "key": KEY}, 422,
             {"unreadable"}),
            ("a slow code", "POST", "/api/v1/scores", {"code": codes(ARGS.codes, "slow")[0], "name": "Mallory",
                                                       "key": KEY}, 422, {"too-much-work"}),
            ("a version 1 code", "POST", "/api/v1/scores", {"code": v1, "name": "Mallory", "key": KEY}, 422,
             {"version"}),
            ("an ordinary game", "POST", "/api/v1/scores", {"code": codes(ARGS.codes, "ordinary", "classic")[0],
                                                            "name": "Mallory", "key": KEY}, 422, {"ordinary"}),
            ("another day's game", "POST", "/api/v1/scores",
             {"code": codes(ARGS.codes, "daily", "classic", "20231220", 1)[0], "name": "Mallory", "key": KEY}, 422,
             {"closed"}),
            ("a game of a day to come", "POST", "/api/v1/scores",
             {"code": codes(ARGS.codes, "daily", "classic", "20240102", 1)[0], "name": "Mallory", "key": KEY}, 422,
             {"future-date"}),
            ("an unfinished game", "POST", "/api/v1/scores",
             {"code": codes(ARGS.codes, "unfinished", "classic", DAY)[0], "name": "Mallory", "key": KEY}, 422,
             {"unfinished"}),
            ("a code of 70,000 letters", "POST", "/api/v1/scores", {"code": "A" * 70000, "name": "M", "key": KEY},
             413, {"too-large"}),
            ("not JSON", "POST", "/api/v1/scores", b"code=AAAA&name=M", 400, {"bad-json"}),
            ("a JSON list", "POST", "/api/v1/scores", [honest, "M", KEY], 400, {"bad-json"}),
            ("JSON nested 10,000 deep", "POST", "/api/v1/scores", b"[" * 10000 + b"]" * 10000, 400, {"bad-json"}),
            ("a name without its key", "POST", "/api/v1/scores", {"code": honest, "name": "Owner"}, 400,
             {"bad-request"}),
            ("a key that is a number", "POST", "/api/v1/scores", {"code": honest, "name": "M", "key": 12}, 400,
             {"bad-request"}),
            ("a key of 64 bits", "POST", "/api/v1/scores", {"code": honest, "name": "M", "key": "0123456789abcdef"},
             422, {"bad-key"}),
            ("another player's name", "POST", "/api/v1/scores", {"code": honest, "name": "Owner", "key": KEY}, 409,
             {"name-taken"}),
            ("an empty name", "POST", "/api/v1/scores", {"code": honest, "name": "", "key": KEY}, 422, {"bad-name"}),
            ("a name of 32 characters", "POST", "/api/v1/scores", {"code": honest, "name": "x" * 32, "key": KEY},
             422, {"bad-name"}),
            ("a name with a line break", "POST", "/api/v1/scores", {"code": honest, "name": "Eve\nAdmin",
                                                                    "key": KEY}, 422, {"bad-name"}),
            ("a name turned around by a bidi override", "POST", "/api/v1/scores",
             {"code": honest, "name": "\u202eOwner", "key": KEY}, 422, {"bad-name"}),
            ("a name with a bidi isolate", "POST", "/api/v1/scores", {"code": honest, "name": "Own\u2067er",
                                                                      "key": KEY}, 422, {"bad-name"}),
            ("a score read with GET", "GET", "/api/v1/scores", None, 405, {"method"}),
            ("a board of no date", "GET", "/api/v1/boards/2024-02-30/classic", None, 400, {"bad-date"}),
            ("a board of no rule set", "GET", "/api/v1/boards/2024-01-01/rm%20-rf", None, 404, {"no-such-board"}),
            ("a board page of a million rows", "GET", "/api/v1/boards/2024-01-01/classic?limit=1000000", None, 400,
             {"bad-query"}),
        ]
        for what, method, path, body, status, refusals in cases:
            with self.subTest(what):
                before = self.server.board()
                got, answer, _ = self.server.request(method, path, body)
                self.assertEqual(got, status, answer)
                self.assertIn(answer.get("refusal"), refusals, answer)
                self.assertTrue(answer.get("error"), "a refusal says why")
                self.assertEqual(self.server.board(), before, "the board changed")

    def test_sql_and_html_in_a_name_are_only_text(self):
        names = ["Robert'); DROP TABLE games;--", "<img src=x onerror=alert(1)>"]
        for name, code in zip(names, self.honest[1:]):
            status, answer = self.server.submit(code, name, key_of(name))
            self.assertEqual(status, 201, answer)
        shown = [e["name"] for e in self.server.board()["entries"]]
        self.assertEqual(sorted(shown), sorted(["Owner"] + names))

    def test_the_transport_refuses_what_it_cannot_take(self):
        cases = [
            ("a body announced at 10 MB",
             b"POST /api/v1/scores HTTP/1.1\r\nHost: x\r\nContent-Length: 10000000\r\n\r\n", b" 413 "),
            ("headers of 100 KB", b"GET / HTTP/1.1\r\nHost: x\r\nX-Junk: " + b"a" * 100000 + b"\r\n\r\n", b" 431 "),
            ("no HTTP at all", b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03" + b"\x00" * 64, b" 400 "),
            ("a request never finished", b"POST /api/v1/scores HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n{",
             b""),
        ]
        for what, data, expected in cases:
            with self.subTest(what):
                got = self.server.raw(data, timeout=5)
                if expected:
                    self.assertIn(expected, got.split(b"\r\n")[0])
                else:
                    self.assertEqual(got, b"", "the server waited past its bound, or answered a half request")
        self.assertEqual(self.server.request("GET", "/health")[0], 200, "the server serves on")


class Honest(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quorble-server-test-"))
        self.server = Server(ARGS.server, self.work / "scores.db", ARGS.out, "--submits-per-minute", "0")
        self.addCleanup(self.server.stop)

    def test_a_game_is_taken_ranked_and_taken_once(self):
        classic = codes(ARGS.codes, "daily", "classic", DAY, 3)
        extreme = codes(ARGS.codes, "daily", "extreme", DAY, 1)[0]
        answers = [self.server.submit(code, f"Player {i}", key_of(f"Player {i}")) for i, code in enumerate(classic)]
        self.assertEqual([status for status, _ in answers], [201] * 3)
        board = self.server.board()
        self.assertEqual([e["rank"] for e in board["entries"]], [1, 2, 3])
        self.assertEqual(sorted(e["score"] for e in board["entries"]), sorted(a["score"] for _, a in answers))
        self.assertEqual({e["code"] for e in board["entries"]}, set(classic))
        self.assertEqual({e["name"]: e["score"] for e in board["entries"]},
                         {a["name"]: a["score"] for _, a in answers})
        # Sent again, by anyone: the entry that is there, under its first name.
        status, again = self.server.submit(classic[0], "Someone Else", key_of("Someone Else"))
        self.assertEqual(status, 200)
        self.assertEqual(again["name"], "Player 0")
        self.assertEqual(self.server.board(), board)
        status, answer = self.server.submit(extreme, "Player 0", key_of("Player 0"))
        self.assertEqual((status, answer["board"], answer["rank"]), (201, "extreme", 1))
        self.assertEqual(len(self.server.board(mode="extreme")["entries"]), 1)

    def test_submits_per_address_behind_a_trusted_proxy(self):
        server = Server(ARGS.server, self.work / "limited.db", ARGS.out, "--submits-per-minute", "1",
                        "--trust-proxy", "127.0.0.1")
        self.addCleanup(server.stop)
        game = codes(ARGS.codes, "daily", "classic", DAY, 1)[0]
        send = lambda client: server.request("POST", "/api/v1/scores", {"code": game, "name": "A", "key": KEY},
                                             {"X-Forwarded-For": client})
        self.assertEqual([send("198.51.100.1")[0] for _ in range(2)], [201, 200], "a burst of two")
        status, answer, headers = send("198.51.100.1")
        self.assertEqual((status, answer["refusal"]), (429, "rate-limited"))
        self.assertIn("Retry-After", headers)
        self.assertEqual(send("198.51.100.2")[0], 200, "another client behind the same proxy")


class TwoProcessesOnePostgres(unittest.TestCase):
    def test_a_storm_of_submits_and_one_board(self):
        with Postgres() as pg:
            out = Path(ARGS.out)
            servers = [Server(ARGS.server, pg.url, out, "--submits-per-minute", "0", "--quiet") for _ in range(2)]
            try:
                games = codes(ARGS.codes, "daily", "classic", DAY, 120, 1000)
                names = [f"storm {i % 30}" for i in range(len(games))]
                # Every game goes to both servers at once; every name plays several games.
                jobs = [(servers[k], game, name) for game, name in zip(games, names) for k in (0, 1)]
                with concurrent.futures.ThreadPoolExecutor(32) as pool:
                    answers = list(pool.map(lambda j: j[0].submit(j[1], j[2], key_of(j[2])), jobs))
                statuses = [status for status, _ in answers]
                self.assertEqual(statuses.count(201), len(games), "each game added once")
                self.assertEqual(statuses.count(200), len(games), "and found there by its twin")
                best = {}
                for (status, answer), name in zip(answers, [j[2] for j in jobs]):
                    best[name] = max(best.get(name, 0), answer["score"])
                boards = [s.board() for s in servers]
                self.assertEqual(boards[0], boards[1], "the two servers serve different boards")
                self.assertEqual({e["name"]: e["score"] for e in boards[0]["entries"]}, best)
                scores = [e["score"] for e in boards[0]["entries"]]
                self.assertEqual(scores, sorted(scores, reverse=True))
            finally:
                for s in servers:
                    s.stop()

    def test_a_read_is_answered_by_a_version_query_sent_after_it_came(self):
        # The reading server reaches the database through a proxy that holds its answers back: a version query
        # under way when a submit is acknowledged elsewhere may have read the board before the submit, and a read
        # that comes after the acknowledgement must not be answered by it.
        names = lambda board: [e["name"] for e in board["entries"]]
        with Postgres() as pg, concurrent.futures.ThreadPoolExecutor(2) as pool:
            proxy = HoldingProxy(pg)
            self.addCleanup(proxy.close)
            out = Path(ARGS.out)
            writer = Server(ARGS.server, pg.url, out, "--submits-per-minute", "0", "--quiet")
            self.addCleanup(writer.stop)
            reader = Server(ARGS.server, proxy.url, out, "--submits-per-minute", "0", "--quiet")
            self.addCleanup(reader.stop)
            first, second = codes(ARGS.codes, "daily", "classic", DAY, 2, 1000)
            self.assertEqual(writer.submit(first, "First", key_of("First"))[0], 201)
            self.assertEqual(names(reader.board()), ["First"], "the reader's page, kept under its version")
            proxy.hold()
            sent = proxy.sent
            early = pool.submit(reader.board)
            wait_until(lambda: proxy.sent > sent, 30, "the early read's version query")
            self.assertEqual(writer.submit(second, "Second", key_of("Second"))[0], 201)
            late = pool.submit(reader.board)
            time.sleep(0.5)
            self.assertFalse(late.done(), "the late read was answered without a word from the database")
            proxy.release()
            self.assertIsInstance(early.result(30), dict, "the early read failed")
            self.assertEqual(sorted(names(late.result(30))), ["First", "Second"],
                             "the late read was told the board as it was before it came")


class DesktopSubmit(unittest.TestCase):
    """quorble --submit hands the last daily game to the board's page, and only a finished daily game."""

    def device_with(self, code):
        root = Path(tempfile.mkdtemp(prefix="quorble-submit-"))
        if code is not None:
            binary = base64.urlsafe_b64decode(code + "=" * (-len(code) % 4))
            (root / "lastgame.dat").write_bytes(b"QRLG" + struct.pack("<II", 1, len(binary)) + binary)
        return root

    def submit(self, root, *args):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        return subprocess.run([ARGS.quorble, "--root", str(root), "--submit", *args], capture_output=True, text=True,
                              timeout=60, env=env)

    def test_the_address_of_the_last_daily_game(self):
        daily = codes(ARGS.codes, "daily", "classic", DAY, 1)[0]
        cases = [
            ("the default board", (), 0, f"http://127.0.0.1:8080/boards.html#submit={daily}"),
            ("a board's site", ("https://board.example/quorble",), 0,
             f"https://board.example/quorble/boards.html#submit={daily}"),
            ("the board's page itself", ("http://127.0.0.1:9/boards.html",), 0,
             f"http://127.0.0.1:9/boards.html#submit={daily}"),
            ("an address with a space", ("http://x y/",), 2, "takes the board's address"),
        ]
        root = self.device_with(daily)
        for what, args, status, expected in cases:
            with self.subTest(what):
                done = self.submit(root, *args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(expected, done.stdout + done.stderr)

    def test_only_a_finished_daily_game(self):
        cases = [
            ("no game yet", None, 1, "no game has been played"),
            ("an ordinary game", codes(ARGS.codes, "ordinary", "classic")[0], 2, "not a daily one"),
            ("an unfinished daily game", codes(ARGS.codes, "unfinished", "classic", DAY)[0], 2, "not finished"),
        ]
        for what, code, status, said in cases:
            with self.subTest(what):
                done = self.submit(self.device_with(code))
                self.assertEqual(done.returncode, status)
                self.assertIn(said, done.stderr)
                self.assertEqual(done.stdout, "")


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--server", required=True, help="quorble-server")
    ap.add_argument("--codes", required=True, help="quorble_server_codes")
    ap.add_argument("--quorble", required=True, help="the game, for --submit")
    ap.add_argument("--out", required=True, help="a folder for the servers' logs")
    ARGS, rest = ap.parse_known_args()
    Path(ARGS.out).mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
