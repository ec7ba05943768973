#!/usr/bin/env python3
"""Figures of the program as a player meets it: start-up, memory, CPU, input latency and frames, in a real window.

Run by scripts/bench inside a virtual X server. Every figure is the median of several runs, with min and max.
The program traces its presented frames and stylus presses to QUORBLE_FRAME_LOG (see platform/README.md).
"""

import argparse
import os
import platform
import random
import shutil
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

CLIENT_TOP = 26
SCALE = 2
CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
TICKS = os.sysconf("SC_CLK_TCK")
PAGE = os.sysconf("SC_PAGE_SIZE")


def no_groups(col, row):
    return 1 + (col + 2 * row) % 4


def save_bytes(total, points, extreme, level, board):
    return struct.pack("<iiii", total, points, extreme, level) + bytes(v & 0xFF for v in board)


def classic_board():
    """Pairs of colour 0 at (8, 0)-(9, 0) and (0, 9)-(1, 9); rows 1 to 8 in vertical runs of four of colours 1 to 4,
    so that the hint's random search (groups of three or more) finds one at once."""
    def cell(c, r):
        if (c, r) in {(8, 0), (9, 0), (0, 9), (1, 9)}:
            return 0
        if r == 0:
            return 1 + (c + 2) % 4
        if r == 9:
            return 1 + (c + 3) % 4
        return 1 + (c + (r - 1) // 4) % 4
    return [cell(c, r) for c in range(10) for r in range(10)]


def extreme_board():
    """A column of three at (9, 7)-(9, 9), and a pair elsewhere."""
    group = {(9, 7), (9, 8), (9, 9), (0, 0), (1, 0)}
    return [0 if (c, r) in group else no_groups(c, r) for c in range(10) for r in range(10)]


def cell_point(col, row):
    return 24 * col + 12, CLIENT_TOP + 24 * row + 12


def fnv_probe(pixels):
    h = 1469598103934665603
    for p in pixels:
        h = ((h ^ p) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


BLACK_CELL = fnv_probe([0] * 24 * 24)


def cpu_ticks(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def rss_mb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return float("nan")


def read_log(path):
    frames, presses = [], []
    if not path.exists():
        return frames, presses
    for line in path.read_text().splitlines():
        parts = line.split()
        if parts[:1] == ["frame"] and len(parts) == 5:
            frames.append((int(parts[1]), int(parts[2]), int(parts[3], 16), int(parts[4])))
        elif parts[:1] == ["press"] and len(parts) == 4:
            presses.append(int(parts[1]))
    return frames, presses


class Run:
    """One copy of the program in the virtual X server, with its frame trace."""

    def __init__(self, args, name, save=None, probe="60,256,1,1", renderer=None, headless_script=None, root=None):
        self.dir = Path(args.out) / name
        shutil.rmtree(self.dir, ignore_errors=True)
        self.dir.mkdir(parents=True)
        if root:
            shutil.copytree(root, self.dir / "root")
        else:
            (self.dir / "root").mkdir()
        if save:
            (self.dir / "root" / "save.dat").write_bytes(save)
        self.log = self.dir / "frames.log"
        env = dict(os.environ, SDL_AUDIODRIVER="dummy", DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent",
                   QUORBLE_FRAME_LOG=str(self.log), QUORBLE_FRAME_PROBE=probe)
        if renderer:
            env["QUORBLE_RENDERER"] = renderer
        command = [args.quorble, "--root", str(self.dir / "root")]
        if headless_script is not None:
            (self.dir / "script.txt").write_text("\n".join(headless_script) + "\n")
            command += ["--headless", "--fast", "--clock", str(CLOCK), "--script", str(self.dir / "script.txt")]
        else:
            command += ["--scale", str(SCALE)]
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    def frames(self):
        return read_log(self.log)[0]

    def presses(self):
        return read_log(self.log)[1]

    def wait_for(self, pred, what, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"quorble ended early ({self.process.returncode}) waiting for {what}")
            frames = self.frames()
            found = pred(frames)
            if found is not None and found is not False:
                return found
            time.sleep(0.01)
        raise RuntimeError(f"{what} did not come")

    def quiet(self, ms, timeout=60):
        """Waits until no frame has come for ms milliseconds."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            frames = self.frames()
            last = frames[-1][0] if frames else self.started
            if time.monotonic_ns() - last > ms * 1_000_000:
                return
            time.sleep(0.05)

    def find_window(self):
        deadline = time.time() + 60
        while time.time() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Quorble$"],
                                   capture_output=True, text=True)
            if found.stdout.split():
                self.window = found.stdout.split()[0]
                return self.window
            time.sleep(0.02)
        raise RuntimeError("no window")

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", self.window, str(x * SCALE + SCALE // 2),
                        str(y * SCALE + SCALE // 2), "click", "1"], check=True)

    def cpu_percent(self, seconds):
        start, t0 = cpu_ticks(self.process.pid), time.monotonic()
        time.sleep(seconds)
        end, t1 = cpu_ticks(self.process.pid), time.monotonic()
        return 100.0 * (end - start) / TICKS / (t1 - t0)

    def stop(self):
        stop(self.process)


def stop(process):
    """Ends a program as a session would (SIGTERM), killing it after 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def title_shown(frames):
    return next((f for f in frames if f[3] != 0), None)  # the probe sits on the Classic button


def measure_title(args, renderer, runs):
    """A returning player's start (a device root from an earlier run), then the title at rest, then a game's start."""
    warm = Run(args, f"title-{renderer or 'surface'}-warm", renderer=renderer)
    try:
        warm.wait_for(title_shown, "the title")
    finally:
        warm.stop()
    starts, start_cpu, rss, cpu, per_frame = [], [], [], [], []
    for i in range(runs):
        run = Run(args, f"title-{renderer or 'surface'}-{i}", renderer=renderer, root=warm.dir / "root")
        try:
            first = run.wait_for(title_shown, "the title")
            starts.append((first[0] - run.started) / 1e6)
            start_cpu.append(1000.0 * cpu_ticks(run.process.pid) / TICKS)
            if i < args.long_runs:
                time.sleep(0.5)
                cpu.append(run.cpu_percent(10))
                rss.append(rss_mb(run.process.pid))
                # What a presented frame costs (the game's drawing included): Classic, the level screen, the wipe.
                run.find_window()
                frames_before, ticks_before = len(run.frames()), cpu_ticks(run.process.pid)
                run.click(60, CLIENT_TOP + 230)
                run.wait_for(lambda f: len(f) > frames_before + 20, "the game's start")
                run.quiet(1000)
                shown = len(run.frames()) - frames_before
                per_frame.append(1000.0 * (cpu_ticks(run.process.pid) - ticks_before) / TICKS / shown)
        finally:
            run.stop()
    return starts, start_cpu, rss, cpu, per_frame


def game_figures(args, runs):
    """An idle Classic board: CPU at rest, over a hint walk, hidden; press to frame; the pop's frames; a level."""
    idle, idle_quiet, hint, hidden, latency, pop_frames, rss_level = [], [], [], [], [], [], []
    x, y = cell_point(8, 0)
    probe = f"{24 * 9},{CLIENT_TOP},24,24"
    for i in range(runs):
        # Level 2 (target 250) at 246 points: the two pairs end it.
        run = Run(args, f"classic-{i}", save=save_bytes(300, 246, 0, 2, classic_board()), probe=probe)
        try:
            run.find_window()
            run.quiet(1500)
            # Ten seconds with the board at rest; the hint timer (every 10 s) blinks a group once in them.
            samples = []
            t_end = time.monotonic() + 12  # the first 10 s make the figure; 2 more make sure a hint walk is seen
            while time.monotonic() < t_end:
                samples.append((time.monotonic_ns(), cpu_ticks(run.process.pid)))
                time.sleep(0.05)
            samples.append((time.monotonic_ns(), cpu_ticks(run.process.pid)))
            ten = [p for p in samples if p[0] - samples[0][0] <= 10_000_000_000]
            idle.append(100.0 * (ten[-1][1] - ten[0][1]) / TICKS / ((ten[-1][0] - ten[0][0]) / 1e9))
            walk = [f[0] for f in run.frames() if samples[0][0] <= f[0] <= samples[-1][0]]
            if walk:
                a, b = walk[0] - 50_000_000, walk[-1] + 50_000_000
                inside = [s for s in samples if a <= s[0] <= b]
                if len(inside) >= 2:
                    hint.append(100.0 * (inside[-1][1] - inside[0][1]) / TICKS / ((inside[-1][0] - inside[0][0]) / 1e9))
                before = [s for s in samples if s[0] < a]
                after = [s for s in samples if s[0] > b]
                quiet_ticks = (before[-1][1] - before[0][1] if len(before) > 1 else 0) + \
                              (after[-1][1] - after[0][1] if len(after) > 1 else 0)
                quiet_ns = (before[-1][0] - before[0][0] if len(before) > 1 else 0) + \
                           (after[-1][0] - after[0][0] if len(after) > 1 else 0)
                if quiet_ns > 0:
                    idle_quiet.append(100.0 * quiet_ticks / TICKS / (quiet_ns / 1e9))
            # Hidden (unmapped: Xvfb has no window manager to minimise it): the game runs on, nothing is shown.
            subprocess.run(["xdotool", "windowunmap", "--sync", run.window])
            hidden.append(run.cpu_percent(10))
            subprocess.run(["xdotool", "windowmap", "--sync", run.window])
            run.quiet(1500)
            # A Classic pop of the pair at (8, 0)-(9, 0); the probe watches (9, 0).
            count = len(run.frames())
            run.click(x, y)
            press = run.wait_for(lambda f: run.presses()[-1] if run.presses() else None, "the press")
            after_press = run.wait_for(lambda f: [g for g in f[count:] if g[0] >= press] or None, "a frame")
            latency.append((after_press[0][0] - press) / 1e6)
            gone = run.wait_for(lambda f: next((j for j, g in enumerate(f) if j >= count and g[0] >= press and
                                                g[2] == BLACK_CELL), None), "the popped cell")
            shown = run.frames()[count:gone]
            changes = sum(1 for a, b in zip([None] + shown, shown) if a is None or a[2] != b[2])
            pop_frames.append(changes)
            # The other pair ends the level: the level screen, the wipe and a new board.
            run.quiet(1500)
            bx, by = cell_point(0, 9)
            run.click(bx, by)
            time.sleep(1.0)
            run.quiet(1500, timeout=30)
            rss_level.append(rss_mb(run.process.pid))
        finally:
            run.stop()
    return idle, idle_quiet, hint, hidden, latency, pop_frames, rss_level


def extreme_fall(args, runs):
    """Frames of an Extreme pop and the fall after it, in the window and in a headless run of the same taps."""
    x, y = cell_point(9, 8)
    save = save_bytes(0, 0, 1, 2, extreme_board())
    script = ["wait 3000", f"tap {x} {y}", "wait 500", f"tap {x} {y}", "wait 3000", "quit"]
    headless = Run(args, "extreme-headless", save=save, headless_script=script)
    headless.process.wait(timeout=120)
    frames, presses = read_log(headless.log)
    expected = len([f for f in frames if presses and f[0] >= presses[-1]])
    shown = []
    for i in range(runs):
        run = Run(args, f"extreme-{i}", save=save)
        try:
            run.find_window()
            run.quiet(1500)
            run.click(x, y)  # selects
            run.quiet(500)
            count = len(run.frames())
            run.click(x, y)  # pops; new bubbles drop in from the top
            run.wait_for(lambda f: len(f) > count, "the pop")
            run.quiet(1000)
            shown.append(len(run.frames()) - count)
        finally:
            run.stop()
    return expected, shown


def headless_figures(args, runs):
    starts, games = [], []
    for i in range(runs):
        run = Run(args, f"start-{i}", headless_script=["quit"])
        run.process.wait(timeout=60)
        starts.append((time.monotonic_ns() - run.started) / 1e6)
    rng = random.Random(7)
    taps = []
    for _ in range(300):
        col, row = rng.randrange(10), rng.randrange(10)
        taps += [f"tap {24 * col + 12} {CLIENT_TOP + 24 * row + 12}", "wait 700"]
    script = ["wait 1000", f"tap 60 {CLIENT_TOP + 230}", "wait 3000"] + taps + ["quit"]
    for i in range(runs):
        run = Run(args, f"game-{i}", headless_script=script)
        run.process.wait(timeout=300)
        games.append(1e9 / (time.monotonic_ns() - run.started))
    return starts, games


def line(name, values, unit, target=""):
    if not values:
        print(f"{name:58s} n/a {target}")
        return
    med = statistics.median(values)
    print(f"{name:58s} {med:9.2f} {unit:9s} (min {min(values):.2f}, max {max(values):.2f}, n={len(values)}) {target}")


def machine():
    cpu = next((l.split(":", 1)[1].strip() for l in Path("/proc/cpuinfo").read_text().splitlines()
                if l.startswith("model name")), platform.processor())
    mem = next((l.split()[1] for l in Path("/proc/meminfo").read_text().splitlines() if l.startswith("MemTotal")), "?")
    load = os.getloadavg()
    sdl = subprocess.run(["sdl2-config", "--version"], capture_output=True, text=True).stdout.strip() or "?"
    print(f"machine: {cpu}; {os.cpu_count()} cores; {int(mem) // 1024} MB; {platform.system()} {platform.release()}; "
          f"SDL {sdl}; load {load[0]:.2f} {load[1]:.2f}; display {os.environ.get('DISPLAY')} (Xvfb)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--runs", type=int, default=5, help="runs of the short figures")
    parser.add_argument("--long-runs", type=int, default=3, help="runs of the figures that take 10 s or more")
    args = parser.parse_args()
    machine()
    for renderer in (None, "gl"):
        name = "window surface, our scaler" if renderer is None else "SDL GL renderer (QUORBLE_RENDERER=gl)"
        starts, start_cpu, rss, cpu, per_frame = measure_title(args, renderer, args.runs)
        line(f"[{name}] exec to first title frame (device root exists)", starts, "ms", "target < 150 ms")
        line(f"[{name}] CPU used by then (all threads)", start_cpu, "ms")
        line(f"[{name}] resident memory, 10 s on the title", rss, "MB", "target < 40 MB")
        line(f"[{name}] CPU, 10 s on the title", cpu, "% core", "target < 1 %")
        line(f"[{name}] CPU per presented frame (game start, 480 x 640)", per_frame, "ms")
    idle, idle_quiet, hint, hidden, latency, pop, rss_level = game_figures(args, args.long_runs)
    line("CPU, 10 s with an idle board (one hint walk in it)", idle, "% core", "target < 1 %")
    line("CPU, idle board outside the hint walk", idle_quiet, "% core", "target < 1 %")
    line("CPU during the hint walk", hint, "% core")
    line("CPU, 10 s hidden (unmapped; the game runs on)", hidden, "% core", "target ~0 %")
    line("stylus press to first changed frame, Classic pop", latency, "ms", "target < 16.7 ms + 10 ms tick")
    line("frames presented for one pop (19 expected)", pop, "frames", f"dropped {[19 - p for p in pop]}")
    line("resident memory after a played level", rss_level, "MB", "target < 40 MB")
    expected, shown = extreme_fall(args, args.long_runs)
    line(f"frames presented for an Extreme pop and fall ({expected} headless)", shown, "frames",
         f"dropped {[max(0, expected - s) for s in shown]}")
    starts, games = headless_figures(args, args.runs)
    line("cost of one headless start (start, quit)", starts, "ms")
    line("headless random games (300 taps, ~215 s device time) per second", games, "games/s")


if __name__ == "__main__":
    try:
        main()
    except RuntimeError as error:
        print(f"window_bench: {error}", file=sys.stderr)
        sys.exit(1)
