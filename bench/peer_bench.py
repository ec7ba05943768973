#!/usr/bin/env python3
"""Quorble beside its genre peer, GNOME's same-game (swell-foop), in one virtual X server: start-up to the mapped
window and to the first picture, resident memory, and CPU and wake-ups at rest.

Run by scripts/bench inside a virtual X server when the peer is installed. Both programs are watched from the X
server the same way: the window is mapped when the server says so (MapNotify on the root), and its first picture
is the first drawing after which the window shows what it still shows 1.5 s later (DAMAGE tells when it draws).
Runs alternate between the two, so that the machine's load falls on both alike. Each figure is a median with its
spread (min, max); each ratio (Quorble / peer) is the ratio of the medians with the least and greatest ratio of
the runs paired in that order.
"""

import argparse
import hashlib
import os
import select
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

from Xlib import X, display
from Xlib.ext import damage

from window_bench import classic_board, rss_mb, save_bytes, stop

SCALE = 2
SETTLED_S = 1.5  # the first picture is the one still shown this long after the window was mapped
MEMORY_AT_S = 8.0


class Screen:
    """The virtual X server, seen from one connection kept open for the whole run (the server resets when its last
    client leaves)."""

    def __init__(self):
        self.display = display.Display()
        if not self.display.has_extension("DAMAGE"):
            raise RuntimeError("the X server has no DAMAGE extension")
        self.display.damage_query_version()  # the extension takes no other request before this one
        self.root = self.display.screen().root
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()

    def drain(self):
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()

    def next_event(self, deadline_ns):
        while not self.display.pending_events():
            left = (deadline_ns - time.monotonic_ns()) / 1e9
            if left <= 0:
                return None
            select.select([self.display.fileno()], [], [], min(left, 0.05))
        return self.display.next_event()

    def picture(self, window, geometry):
        image = window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF)
        return hashlib.blake2b(image.data, digest_size=16).digest()


class Start:
    """One start of a program: when its window was mapped, when its first picture was complete."""

    def __init__(self, screen, command, env):
        screen.drain()
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = self.started + 60_000_000_000
        window = None
        while window is None:
            event = screen.next_event(deadline)
            if event is None:
                self.stop()
                raise RuntimeError(f"{command[0]} mapped no window")
            if event.type == X.MapNotify and not event.override:
                window, mapped = event.window, time.monotonic_ns()
        self.mapped_ms = (mapped - self.started) / 1e6
        geometry = window.get_geometry()
        watch = window.damage_create(damage.DamageReportNonEmpty)
        drawn = []  # (when the server said it drew, the picture after it)
        settled_at = mapped + int(SETTLED_S * 1e9)
        while True:
            event = screen.next_event(settled_at)
            if event is None:
                break
            if event.type == screen.display.extension_event.DamageNotify:
                when = time.monotonic_ns()
                screen.display.damage_subtract(watch)
                drawn.append((when, screen.picture(window, geometry)))
        settled = screen.picture(window, geometry)
        first = next((when for when, picture in drawn if picture == settled), None)
        self.first_ms = (first - self.started) / 1e6 if first else float("nan")

    def stop(self):
        stop(self.process)


def threads(pid):
    """Per thread: its name, CPU time (ns) and context switches so far."""
    found = {}
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text().strip()
            cpu = int((task / "schedstat").read_text().split()[0])
            switches = sum(int(line.split()[1]) for line in (task / "status").read_text().splitlines()
                           if "ctxt_switches:" in line)
        except (OSError, ValueError, IndexError):
            continue
        found[task.name] = (name, cpu, switches)
    return found


def at_rest(pid, seconds):
    """CPU (share of one core) and wake-ups per second over `seconds`, in all and per thread name."""
    before, t0 = threads(pid), time.monotonic()
    time.sleep(seconds)
    after, t1 = threads(pid), time.monotonic()
    span = t1 - t0
    cpu, wakes, by_name = 0, 0, {}
    for tid, (name, ns, switches) in after.items():
        if tid not in before:
            continue
        d_cpu, d_wakes = ns - before[tid][1], switches - before[tid][2]
        cpu += d_cpu
        wakes += d_wakes
        was = by_name.get(name, (0, 0))
        by_name[name] = (was[0] + d_wakes / span, was[1] + 100.0 * d_cpu / 1e9 / span)
    return 100.0 * cpu / 1e9 / span, wakes / span, by_name


def med(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def spread(values, unit, digits):
    values = [v for v in values if v == v]
    if not values:
        return f"{'n/a':>9s}{'':23s}"
    return f"{med(values):9.{digits}f} {unit:3s}" + f" ({min(values):.{digits}f}-{max(values):.{digits}f})".ljust(19)


def ratio(ours, theirs):
    pairs = [a / b for a, b in zip(ours, theirs) if a == a and b == b and b > 0]
    if not pairs or med(theirs) <= 0:
        return "—"
    return f"{med(ours) / med(theirs):.2f} ({min(pairs):.2f}-{max(pairs):.2f})"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--peer", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=5, help="alternated starts of each")
    parser.add_argument("--long-runs", type=int, default=3, help="of them, the ones also measured at rest")
    parser.add_argument("--rest", type=float, default=30.0, help="seconds at rest measured")
    args = parser.parse_args()
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    (out / "home").mkdir(parents=True)
    # Neither program finds a session bus or a settings daemon; the peer keeps its settings in memory.
    env = dict(os.environ, HOME=str(out / "home"), SDL_AUDIODRIVER="dummy", GSETTINGS_BACKEND="memory",
               DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", NO_AT_BRIDGE="1")
    title_root, board_root = out / "title", out / "board"
    quorble = [args.quorble, "--scale", str(SCALE), "--root"]
    peer = [args.peer]
    screen = Screen()
    # A first start of each, not counted: the game's device root is made, the peer's caches are filled.
    for command in (quorble + [str(title_root)], peer):
        Start(screen, command, env).stop()
    shutil.copytree(title_root, board_root)
    (board_root / "save.dat").write_bytes(save_bytes(300, 246, 0, 2, classic_board()))

    figures = {"quorble": {}, "peer": {}, "board": {}}
    threads_at_rest = {"quorble": {}, "board": {}, "peer": {}}

    def note(who, name, value):
        figures[who].setdefault(name, []).append(value)

    for i in range(args.runs):
        long_run = i < args.long_runs
        for who, command in (("quorble", quorble + [str(title_root)]), ("peer", peer)):
            run = Start(screen, command, env)
            try:
                note(who, "mapped", run.mapped_ms)
                note(who, "first", run.first_ms)
                if long_run:
                    time.sleep(max(0.0, MEMORY_AT_S - (time.monotonic_ns() - run.started) / 1e9))
                    note(who, "rss", rss_mb(run.process.pid))
                    cpu, wakes, by_name = at_rest(run.process.pid, args.rest)
                    note(who, "cpu", cpu)
                    note(who, "wakes", wakes)
                    threads_at_rest[who][i] = by_name
            finally:
                run.stop()
        if long_run:
            # A Classic board at rest, resumed from a saved game (its hint walks every 10 s are the game's own).
            board = Start(screen, quorble + [str(board_root)], env)
            try:
                time.sleep(2)
                cpu, wakes, by_name = at_rest(board.process.pid, args.rest)
                note("board", "cpu", cpu)
                note("board", "wakes", wakes)
                threads_at_rest["board"][i] = by_name
            finally:
                board.stop()
            (board_root / "save.dat").write_bytes(save_bytes(300, 246, 0, 2, classic_board()))

    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "swell-foop"], capture_output=True,
                             text=True).stdout.strip() or "?"
    q, p, b = figures["quorble"], figures["peer"], figures["board"]
    print(f"beside the peer: {Path(args.peer).name} {version}; medians of {args.runs} alternated starts "
          f"({args.long_runs} of them also {args.rest:.0f} s at rest), (min-max)")
    print(f"{'':40s}{'Quorble':>9s}{'':23s}{'peer':>9s}{'':23s}Quorble / peer")
    rows = [
        ("exec to window mapped", "mapped", "ms", 1, ""),
        ("exec to first painted picture", "first", "ms", 1, "target <= 0.25"),
        ("resident memory 8 s after exec", "rss", "MB", 1, ""),
        ("CPU at rest (Quorble: the title)", "cpu", "%", 3, "target <= 0.1 %"),
        ("wake-ups at rest (Quorble: the title)", "wakes", "/s", 1, ""),
    ]
    for label, key, unit, digits, target in rows:
        ours, theirs = q.get(key, []), p.get(key, [])
        print(f"{label:40s}{spread(ours, unit, digits)}{spread(theirs, unit, digits)}{ratio(ours, theirs):18s}"
              f" {target}".rstrip())
    print(f"{'CPU at rest, a Classic board':40s}{spread(b.get('cpu', []), '%', 3)}{'':32s}{'':18s} target <= 0.1 %")
    print(f"{'wake-ups at rest, a Classic board':40s}{spread(b.get('wakes', []), '/s', 1)}".rstrip())
    # What wakes: each thread (by name) at rest, medians over the long runs.
    for who, label in (("quorble", "Quorble, the title"), ("board", "Quorble, a board"), ("peer", "peer")):
        names = sorted({name for run in threads_at_rest[who].values() for name in run})
        parts = []
        for name in names:
            wakes = med([run.get(name, (0, 0))[0] for run in threads_at_rest[who].values()])
            cpu = med([run.get(name, (0, 0))[1] for run in threads_at_rest[who].values()])
            if wakes >= 0.05 or cpu >= 0.0005:
                parts.append(f"{name} {wakes:.1f}/s {cpu:.3f} %")
        print(f"  what wakes ({label}): " + ("; ".join(parts) if parts else "nothing"))


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        print(f"peer_bench: {error}", file=sys.stderr)
        sys.exit(1)
