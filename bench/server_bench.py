#!/usr/bin/env python3
"""The score server's figures, SQLite and PostgreSQL side by side: verified submits per second and board reads per
second with the server held to one core (taskset, --threads 1; the load generator and the database on other
cores), p50 and p99 latency at half of each peak rate, and the server's resident memory.

Submits are honest daily games, each different (so each is replayed by the verifier and written): wrk with
bench/server_submits.lua for the peak, and an open-loop client of this script at half the peak (each request's
latency counted from the moment it was due, so a slow answer cannot hide the requests behind it). Board reads are
GET of a board of 500 names (50 rows a page): wrk for the peak, hey at a fixed rate for the latency."""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time
import http.client
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "server"))
from with_postgres import Postgres  # noqa: E402

TODAY = "2024-01-01"
NAMES = 500


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def resident_mb(pid):
    status = Path(f"/proc/{pid}/status").read_text()
    rss = int(re.search(r"VmRSS:\s+(\d+)", status).group(1))
    peak = int(re.search(r"VmHWM:\s+(\d+)", status).group(1))
    return rss / 1024, peak / 1024


def postgres_cpu(pg):
    """CPU seconds of every process of the cluster so far (the postmaster and its backends)."""
    total = 0.0
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            if str(pg.data) in (proc / "cmdline").read_bytes().decode(errors="replace") or \
                    (proc / "exe").resolve().name == "postgres":
                total += cpu_seconds(proc.name)
        except OSError:
            pass
    return total


class Server:
    def __init__(self, binary, db, core, log):
        self.process = subprocess.Popen(
            ["taskset", "-c", str(core), str(binary), "--listen", "127.0.0.1:0", "--db", str(db), "--today", TODAY,
             "--threads", "1", "--quiet", "--submits-per-minute", "0"],
            stdout=subprocess.PIPE, stderr=open(log, "w"), text=True)
        line = self.process.stdout.readline()
        if "serving http://" not in line:
            raise RuntimeError(f"the server did not start: {line} (see {log})")
        self.url = line.split()[2]
        self.port = int(self.url.rsplit(":", 1)[1].strip("/"))

    def metric(self, name):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
        c.request("GET", "/metrics")
        text = c.getresponse().read().decode()
        c.close()
        return sum(float(line.split()[-1]) for line in text.splitlines() if line.startswith(name))

    def stop(self):
        self.process.terminate()
        self.process.wait(30)


def wrk(url, cores, seconds, connections, script=(), script_args=()):
    args = ["taskset", "-c", cores, "wrk", "-t2", f"-c{connections}", f"-d{seconds}s", *script, url]
    if script_args:
        args += ["--", *script_args]
    out = subprocess.run(args,
                         capture_output=True, text=True, check=True, timeout=seconds + 60).stdout
    rate = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    return rate, int(errors.group(1)) if errors else 0


def hey(url, cores, seconds, rate):
    workers = 16
    per_worker = max(1, round(rate / workers))
    out = subprocess.run(["taskset", "-c", cores, "hey", "-z", f"{seconds}s", "-c", str(workers), "-q",
                          str(per_worker), url], capture_output=True, text=True, check=True,
                         timeout=seconds + 60).stdout
    got = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p50 = float(re.search(r"50% in ([\d.]+) secs", out).group(1)) * 1000
    p99 = float(re.search(r"99% in ([\d.]+) secs", out).group(1)) * 1000
    return got, p50, p99


def open_loop(port, bodies, rate, seconds):
    """Sends bodies[i] at t0 + i / rate from 32 connections; gives (rate reached, p50 ms, p99 ms, failures)."""
    count = min(len(bodies), int(rate * seconds))
    latencies = [0.0] * count
    failures = [0]
    index = [0]
    lock = threading.Lock()
    start = time.monotonic() + 0.2

    def worker():
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        while True:
            with lock:
                i = index[0]
                index[0] += 1
            if i >= count:
                break
            due = start + i / rate
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            c.request("POST", "/api/v1/scores", body=bodies[i], headers={"Content-Type": "application/json"})
            r = c.getresponse()
            r.read()
            latencies[i] = time.monotonic() - due
            if r.status != 201:
                failures[0] += 1
        c.close()

    threads = [threading.Thread(target=worker) for _ in range(32)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - start
    ordered = sorted(latencies)
    return count / took, ordered[len(ordered) // 2] * 1000, ordered[int(len(ordered) * 0.99)] * 1000, failures[0]


def key_of(name):
    return (name.encode().hex() + "x" * 32)[:32]


def measure(store, db, args, bodies, out, pg=None):
    core = args.server_core
    load = args.load_cores
    server = Server(args.server, db, core, out / f"server-{store}.log")
    figures = {}
    try:
        # Submits: half the games for the peak, the other half for the latency at half of it.
        half = len(bodies) // 2
        peak_file = out / f"peak-{store}.txt"
        peak_file.write_text("\n".join(bodies[:half]) + "\n")
        cpu0 = cpu_seconds(server.process.pid)
        db0 = postgres_cpu(pg) if pg else 0.0
        rate, _ = wrk(server.url, load, args.seconds, 16, ("-s", str(HERE / "server_submits.lua")),
                      (str(peak_file), "2"))
        cpu = cpu_seconds(server.process.pid) - cpu0
        added = server.metric('quorble_scores_accepted_total{board="classic",result="added"}')
        again = server.metric('quorble_scores_accepted_total{board="classic",result="already_there"}')
        figures["submits"] = rate
        figures["submit cpu"] = cpu / args.seconds
        figures["submits written"] = added
        figures["submits found again"] = again
        if pg:
            figures["database cpu per submit ms"] = (postgres_cpu(pg) - db0) / max(1, added + again) * 1000
        figures["submit half rate"], figures["submit p50"], figures["submit p99"], failures = open_loop(
            server.port, bodies[half:], rate / 2, args.seconds)
        figures["submit half failures"] = failures
        board = f"{server.url}api/v1/boards/{TODAY}/classic?limit=50"
        cpu0 = cpu_seconds(server.process.pid)
        db0 = postgres_cpu(pg) if pg else 0.0
        figures["reads"], bad = wrk(board, load, args.seconds, 32)
        figures["read cpu"] = (cpu_seconds(server.process.pid) - cpu0) / args.seconds
        if pg:
            figures["database cpu per read us"] = (postgres_cpu(pg) - db0) / (figures["reads"] * args.seconds) * 1e6
        if bad:
            raise RuntimeError(f"{bad} board reads failed")
        figures["read half rate"], figures["read p50"], figures["read p99"] = hey(board, load, args.seconds,
                                                                                 figures["reads"] / 2)
        figures["resident MB"], figures["peak resident MB"] = resident_mb(server.process.pid)
    finally:
        server.stop()
    return figures


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--server", required=True)
    ap.add_argument("--codes", required=True)
    ap.add_argument("--seconds", type=int, default=5)
    ap.add_argument("--server-core", default=str(max(0, os.cpu_count() - 1)))
    ap.add_argument("--load-cores", default=None, help="the cores wrk, hey and this script use")
    args = ap.parse_args()
    if args.load_cores is None:
        others = [str(c) for c in range(os.cpu_count()) if str(c) != args.server_core]
        args.load_cores = ",".join(others[:4]) or "0"
    out = Path(tempfile.mkdtemp(prefix="quorble-server-bench-"))
    # Enough different games that none is sent twice: the peak's seconds at a few thousand a second, and half.
    count = 8000 * args.seconds
    started = time.monotonic()
    games = subprocess.run([args.codes, "daily", "classic", TODAY.replace("-", ""), str(count), "1"],
                           capture_output=True, text=True, check=True).stdout.split()
    bodies = []
    for i, code in enumerate(games):
        name = f"bench {i % NAMES}"
        bodies.append(json.dumps({"code": code, "name": name, "key": key_of(name)}))
    print(f"server figures: {len(games)} daily games made in {time.monotonic() - started:.1f} s; the server on core "
          f"{args.server_core}, the load on cores {args.load_cores}, {args.seconds} s a figure")
    results = {}
    results["SQLite"] = measure("sqlite", out / "scores.db", args, bodies, out)
    with Postgres() as pg:
        # The database's processes stay off the server's core.
        postmaster = (pg.data / "postmaster.pid").read_text().split()[0]
        subprocess.run(["taskset", "-a", "-p", "-c", args.load_cores, postmaster], capture_output=True)
        results["PostgreSQL"] = measure("postgres", pg.url, args, bodies, out, pg)
    rows = [
        ("verified submits/s, one core", "submits", "{:,.0f}"),
        ("  server CPU while at it (cores)", "submit cpu", "{:.2f}"),
        ("  games written / found again", None, None),
        ("  database CPU per submit (ms)", "database cpu per submit ms", "{:.2f}"),
        ("submit p50 at half peak (ms)", "submit p50", "{:.2f}"),
        ("submit p99 at half peak (ms)", "submit p99", "{:.2f}"),
        ("  rate reached (/s), refused", None, None),
        ("board reads/s, one core", "reads", "{:,.0f}"),
        ("  server CPU while at it (cores)", "read cpu", "{:.2f}"),
        ("  database CPU per read (us)", "database cpu per read us", "{:.1f}"),
        ("read p50 at half peak (ms)", "read p50", "{:.2f}"),
        ("read p99 at half peak (ms)", "read p99", "{:.2f}"),
        ("  rate reached (/s)", "read half rate", "{:,.0f}"),
        ("resident memory after (MB)", "resident MB", "{:.1f}"),
        ("  peak resident memory (MB)", "peak resident MB", "{:.1f}"),
    ]
    print(f"{'':40} {'SQLite':>14} {'PostgreSQL':>14}")
    for label, key, fmt in rows:
        cells = []
        for store in ("SQLite", "PostgreSQL"):
            f = results[store]
            if label.startswith("  games written"):
                cells.append(f"{f['submits written']:,.0f}/{f['submits found again']:,.0f}")
            elif label.startswith("  rate reached (/s), refused"):
                cells.append(f"{f['submit half rate']:,.0f}, {f['submit half failures']}")
            elif key in f:
                cells.append(fmt.format(f[key]))
            else:
                cells.append("-")
        print(f"{label:40} {cells[0]:>14} {cells[1]:>14}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
