#!/usr/bin/env python3
"""quorble-server when things go wrong under it: kill -9 in a storm of submits (SQLite and PostgreSQL), after
which every score it acknowledged is there and nothing is half written; PostgreSQL stopped and started while it
serves (503 meanwhile, and it comes back by itself); a full disk under SQLite (503 with a message, nothing corrupt,
every acknowledged score kept)."""
import argparse
import concurrent.futures
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from pg_proxy import HoldingProxy  # noqa: E402
from server_run import TODAY, Server, codes, key_of, wait_until  # noqa: E402
from with_postgres import Postgres  # noqa: E402

ARGS = None
DAY = TODAY.replace("-", "")


def storm(server, games, stop_after=None):
    """Sends every game from 16 threads; gives back those answered OK (201 or 200), by code. With `stop_after`,
    the server is killed (-9) once that many were acknowledged."""
    acknowledged = {}
    lock = threading.Lock()
    killed = threading.Event()

    def send(game):
        if killed.is_set():
            return
        name = f"storm {hash(game) % 20}"
        try:
            status, answer = server.submit(game, name, key_of(name), timeout=10)
        except OSError:
            return  # the connection died with the server: not acknowledged
        if status in (200, 201):
            with lock:
                acknowledged[game] = (name, answer["score"])
                if stop_after is not None and len(acknowledged) >= stop_after and not killed.is_set():
                    killed.set()
                    server.kill()

    with concurrent.futures.ThreadPoolExecutor(16) as pool:
        list(pool.map(send, games))
    return acknowledged


class Faults(unittest.TestCase):
    def setUp(self):
        self.work = Path(tempfile.mkdtemp(prefix="quorble-faults-"))
        self.addCleanup(shutil.rmtree, self.work, True)
        self.games = codes(ARGS.codes, "daily", "classic", DAY, 160, 5000)

    def start(self, db, *extra, **kw):
        server = Server(ARGS.server, db, ARGS.out, "--submits-per-minute", "0", "--quiet", *extra, **kw)
        self.addCleanup(server.stop)
        return server

    def check_all_kept(self, server, acknowledged):
        """Every acknowledged game is there: sent again it is found (200), with its score, under its name."""
        for game, (name, score) in acknowledged.items():
            status, answer = server.submit(game, name, key_of(name))
            self.assertEqual((status, answer.get("score")), (200, score), answer)
        entries = server.board()["entries"]
        best = {}
        for name, score in acknowledged.values():
            best[name] = max(best.get(name, 0), score)
        shown = {e["name"]: e["score"] for e in entries}
        for name, score in best.items():
            self.assertGreaterEqual(shown.get(name, -1), score, f"{name}'s best game is not on the board")
        for e in entries:
            # No entry half written: each has all its fields, and its code is the game it claims.
            self.assertTrue(e["code"] and e["name"] and e["game"] and e["when"], e)
            status, answer = server.submit(e["code"], e["name"], key_of(e["name"]))
            self.assertEqual((status, answer["score"]), (200, e["score"]))

    def kill_in_a_storm(self, db):
        server = self.start(db)
        acknowledged = storm(server, self.games, stop_after=40)
        self.assertGreaterEqual(len(acknowledged), 40)
        again = self.start(db)
        self.check_all_kept(again, acknowledged)
        return again

    def test_kill_9_in_a_storm_sqlite(self):
        db = self.work / "scores.db"
        self.kill_in_a_storm(db)
        with sqlite3.connect(db) as c:
            self.assertEqual(c.execute("PRAGMA integrity_check").fetchone()[0], "ok")

    def test_kill_9_in_a_storm_postgres(self):
        with Postgres() as pg:
            self.kill_in_a_storm(pg.url)

    def test_postgres_stopped_and_started(self):
        with Postgres() as pg:
            server = self.start(pg.url)
            self.assertEqual(server.submit(self.games[0], "Before", key_of("Before"))[0], 201)
            pg.stop()
            status, answer = server.submit(self.games[1], "During", key_of("During"))
            self.assertEqual((status, answer["refusal"]), (503, "unavailable"))
            self.assertNotIn("socket", answer["error"], "a 503 says nothing of the inside")
            self.assertEqual(server.board()[0], 503)
            self.assertEqual(server.request("GET", "/health")[0], 503)
            pg.start()
            wait_until(lambda: server.request("GET", "/health")[0] == 200, 30, "the server's recovery")
            self.assertEqual(server.submit(self.games[1], "During", key_of("During"))[0], 201)
            self.assertEqual([e["name"] for e in server.board()["entries"]].count("Before"), 1)

    def test_the_connection_to_postgres_lost_under_a_read(self):
        # The read waiting for its board's version fails (503), and the next one connects anew: no restart. Cut, the
        # connection fails at once; silent (a database that stops answering), when the query has waited 15 s.
        for case in ("cut", "silent"):
            with self.subTest(case), Postgres() as pg, concurrent.futures.ThreadPoolExecutor(1) as pool:
                proxy = HoldingProxy(pg)
                self.addCleanup(proxy.close)
                server = self.start(proxy.url)
                self.assertEqual(server.submit(self.games[0], "Before", key_of("Before"))[0], 201)
                self.assertEqual(server.board()["total"], 1)
                proxy.hold()
                sent = proxy.sent
                waiting = pool.submit(server.board)
                wait_until(lambda: proxy.sent > sent, 30, "the read's version query")
                if case == "cut":
                    proxy.cut()
                status, answer = waiting.result(30)
                self.assertEqual((status, answer["refusal"]), (503, "unavailable"))
                proxy.release()
                self.assertEqual(server.board()["total"], 1)
                # Cut, the pool's connections were cut too: each fails once before it is dropped.
                wait_until(lambda: server.request("GET", "/health")[0] == 200, 30, "the pool's recovery")
                self.assertEqual(server.submit(self.games[1], "After", key_of("After"))[0], 201)
                self.assertEqual(server.board()["total"], 2)

    def test_full_disk_sqlite(self):
        # A file system of 512 KiB of its own, mounted in a mount namespace that only the server sees; the server's
        # database is copied out after it ends, before the namespace goes. Its games alone outgrow it, however
        # much of it the WAL takes meanwhile.
        if shutil.which("unshare") is None:
            self.skipTest("no unshare")
        small, kept = self.work / "small", self.work / "kept"
        small.mkdir()
        kept.mkdir()
        # The shell passes the test's SIGTERM on to the server and waits for it before copying.
        script = (f"mount -t tmpfs -o size=512k tmpfs {small} || exit 1; \"$@\" & pid=$!; "
                  f"trap 'kill -TERM $pid' TERM; wait $pid; wait $pid; status=$?; "
                  f"cp {small}/scores.db* {kept}/; exit $status")
        wrap = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--user", "--map-root-user", "--mount"]
        server = self.start(small / "scores.db", wrap=[*wrap, "sh", "-c", script, "sh"])
        acknowledged = {}
        full = None
        for i, game in enumerate(codes(ARGS.codes, "daily", "classic", DAY, 600, 9000)):
            name = f"disk {i % 20}"
            status, answer = server.submit(game, name, key_of(name))
            if status in (200, 201):
                acknowledged[game] = (name, answer["score"])
            else:
                full = (status, answer)
                break
        self.assertIsNotNone(full, "the disk never filled")
        self.assertEqual(full[0], 503, full)
        self.assertEqual(full[1]["refusal"], "store-full")
        self.assertIn("full", full[1]["error"])
        self.assertGreater(len(acknowledged), 2, "the disk was full before the first games")
        names = {name for name, _ in acknowledged.values()}
        self.assertEqual(server.board()["total"], len(names), "the board reads on while the disk is full")
        server.stop()
        with sqlite3.connect(kept / "scores.db") as c:
            self.assertEqual(c.execute("PRAGMA integrity_check").fetchone()[0], "ok")
        self.check_all_kept(self.start(kept / "scores.db"), acknowledged)


def main():
    global ARGS
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--server", required=True)
    ap.add_argument("--codes", required=True)
    ap.add_argument("--quorble", help="not used here")
    ap.add_argument("--out", required=True)
    ARGS, rest = ap.parse_known_args()
    Path(ARGS.out).mkdir(parents=True, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
