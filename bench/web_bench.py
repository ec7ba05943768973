#!/usr/bin/env python3
"""The browser version's figures, in headless Chromium: what the site transfers (each file raw and in the
precompressed forms web/serve.py sends, and the total), the time from navigation to the first painted title (cold:
a fresh profile, locally and over a slow phone link of 40 ms and 9 Mbit/s; warm: a reload with the service
worker's cache), the page's memory, the CPU of the whole browser (every process: the renderer with the game's
workers, the GPU and browser processes) on the title and over an idle board, and for one pop the frames the device
presented and how many of them reached the screen (a canvas picture seen at a browser frame of its own). Targets:
the first title cold within 1.0 s locally and 4.0 s on the slow link; under 1 % of a core at rest."""
import argparse
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "web"))
import browser_test  # noqa: E402
import cdp  # noqa: E402

NAV = 26
CLASSIC = (60, NAV + 230)
SCORE_ROWS = (NAV + 240, NAV + 268)
TICKS = os.sysconf("SC_CLK_TCK")


# The slow link: 40 ms each way and 9 Mbit/s down (a phone on a middling mobile network).
SLOW_LINK = {"offline": False, "latency": 40, "downloadThroughput": 9_000_000 / 8, "uploadThroughput": 9_000_000 / 8}
TITLE_TARGET_MS = {"local": 1000, "slow link": 4000}


def sizes(site):
    """Each file of the site (the precompressed forms beside it left out) with its raw size and those of its gzip
    and brotli forms; 0 where there is none."""
    rows = []
    for path in sorted(p for p in Path(site).rglob("*") if p.is_file() and p.suffix not in (".gz", ".br")):
        forms = [path.with_name(path.name + suffix) for suffix in (".gz", ".br")]
        rows.append((str(path.relative_to(site)), path.stat().st_size, *(f.stat().st_size if f.exists() else 0
                                                                           for f in forms)))
    return rows


def browser_stats(pid):
    """The /proc/PID/stat fields (after the name) of the browser and of every process below it, by pid."""
    stats = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                stats[int(entry)] = Path(f"/proc/{entry}/stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                pass

    def below(p):
        while p in stats:
            if p == pid:
                return True
            p = int(stats[p][1])
        return False

    return {p: fields for p, fields in stats.items() if below(p)}


def browser_cpu_seconds(pid):
    """utime + stime of the browser and every process below it."""
    return sum((int(f[11]) + int(f[12])) / TICKS for f in browser_stats(pid).values())


def browser_memory_kib(pid):
    """Proportional set size of the browser and every process below it (shared pages counted once)."""
    total = 0
    for p in browser_stats(pid):
        try:
            for line in Path(f"/proc/{p}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


# Counts, at every browser frame, whether the canvas got a new picture since the one before: the pictures that
# reached the screen. Two pictures painted between two browser frames count once.
SCREEN_PROBE = """(() => {
  window.benchScreen = 0;
  let seen = Module.framesShown;
  const look = () => {
    if (Module.framesShown !== seen) { seen = Module.framesShown; window.benchScreen++; }
    if (window.benchScreen >= 0) requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
})()"""


PRESENTED = "(Module.framesPresented !== undefined ? Module.framesPresented : Module.framesShown)"


def device_frames(page):
    """Frames the device handed to the page (a page that paints at once counts them as shown)."""
    return page.eval(PRESENTED)


def settle(page, quiet=0.6):
    """Waits until the page has presented no frame for `quiet` seconds; returns when the last one came."""
    last, since = page.eval("Module.framesShown"), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.05)
        now = page.eval("Module.framesShown")
        if now != last:
            last, since = now, time.monotonic()
    return since


def first_title_ms(page):
    page.wait_for("typeof Module !== 'undefined' && Module.firstFrameAt > 0", 120, "the first frame")
    return page.eval("Module.firstFrameAt")


def idle_cpu(browser, seconds, where):
    before = browser_cpu_seconds(browser.proc.pid)
    started = time.monotonic()
    time.sleep(seconds)
    used = browser_cpu_seconds(browser.proc.pid) - before
    print(f"browser: CPU {where}, {seconds:.0f} s: {100 * used / (time.monotonic() - started):.1f} % of a core "
          f"(the whole browser; target under 1 %)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--idle-seconds", type=float, default=30)
    parser.add_argument("--settle-seconds", type=float, default=40, help="before each idle window")
    parser.add_argument("--pops", type=int, default=3)
    args = parser.parse_args()

    rows = sizes(args.site)
    print("browser: site files (bytes: raw, gzip -9, brotli -q 11; sent: the smallest form a browser may take):")
    for name, raw, gz, br in rows:
        print(f"  {name:32} {raw:>9} {gz or '-':>9} {br or '-':>9} {min(x for x in (raw, gz, br) if x):>9}")
    print(f"  {'total':32} {sum(r[1] for r in rows):>9} {'':>9} {'':>9} "
          f"{sum(min(x for x in r[1:] if x) for r in rows):>9}")

    server = browser_test.Server(args.site, isolate=True)
    cold, warm, slow = [], [], []
    found = 0  # pops measured
    try:
        for _ in range(args.runs):
            browser = cdp.Browser()
            try:
                page = browser.new_page()
                page.send("Network.enable")
                page.send("Network.emulateNetworkConditions", SLOW_LINK)
                page.goto(server.url)
                slow.append(first_title_ms(page))
            finally:
                browser.close()
            browser = cdp.Browser()
            try:
                page = browser.new_page()
                page.goto(server.url)
                cold.append(first_title_ms(page))
                page.wait_for("navigator.serviceWorker.controller !== null || "
                              "navigator.serviceWorker.ready.then(r => !!r.active)", 60, "the service worker")
                time.sleep(1)
                page.eval("window.beforeReload = true")
                page.send("Page.reload", {"ignoreCache": False})
                page.wait_for("!window.beforeReload && typeof Module !== 'undefined' && Module.firstFrameAt > 0", 120,
                              "the reloaded title")
                warm.append(page.eval("Module.firstFrameAt"))
            finally:
                browser.close()
        for what, times in (("local", cold), ("slow link", slow)):
            print(f"browser: navigation to first painted title, cold, {what}: median {statistics.median(times):.0f} ms "
                  f"(min {min(times):.0f}, max {max(times):.0f}; target {TITLE_TARGET_MS[what]} ms); {args.runs} runs")
        print(f"browser: navigation to first painted title, warm: median {statistics.median(warm):.0f} ms "
              f"(min {min(warm):.0f}, max {max(warm):.0f}); {args.runs} runs")

        browser = cdp.Browser()
        try:
            page = browser.new_page()
            page.goto(server.url)
            first_title_ms(page)
            # The title and the score tables take turns every 5 s. Each window begins once the engine has compiled
            # what the screen before it runs at its top tier (it does so in the background for half a minute or so
            # after a start, and again for the code a game first runs).
            time.sleep(args.settle_seconds)
            idle_cpu(browser, args.idle_seconds, "on the title")
            page.click(*CLASSIC)
            time.sleep(3)  # the level screen
            settle(page)
            page.send("Performance.enable")
            metrics = {m["name"]: m["value"] for m in page.send("Performance.getMetrics")["metrics"]}
            page.send("Performance.disable")
            wasm = page.eval("HEAPU8.length")
            print(f"browser: page memory: wasm memory {wasm / 2**20:.1f} MiB, JavaScript heap "
                  f"{metrics.get('JSHeapUsedSize', 0) / 2**20:.1f} MiB (of {metrics.get('JSHeapTotalSize', 0) / 2**20:.1f}); "
                  f"the whole browser {browser_memory_kib(browser.proc.pid) / 1024:.0f} MiB (proportional set size)")
            time.sleep(args.settle_seconds)
            idle_cpu(browser, args.idle_seconds, "on an idle board")
            # One pop: frames presented from the tap until the picture rests (the pop, its popup and settling); the
            # first pops found, each on its own.
            for col in range(10):
                for row in range(10):
                    settle(page, 1.5)
                    score = browser_test.canvas_rows(page)[SCORE_ROWS[0]:SCORE_ROWS[1]]
                    frames, cues = device_frames(page), page.eval("Module.quorbleAudio.log.length")
                    page.eval(SCREEN_PROBE)
                    started = time.monotonic()
                    page.click(24 * col + 12, NAV + 24 * row + 12)
                    # A pop pauses between its steps for longer than a frame: rest is 1.5 s without a new picture.
                    rested = settle(page, 1.5)
                    screen, now = page.eval("(() => { const n = window.benchScreen; window.benchScreen = -1; "
                                            f"return [n, {PRESENTED}]; }})()")
                    popped = browser_test.canvas_rows(page)[SCORE_ROWS[0]:SCORE_ROWS[1]] != score
                    if popped and page.eval("Module.quorbleAudio.log.length") > cues:
                        presented = now - frames
                        found += 1
                        print(f"browser: one pop and its settling: {presented} frames presented by the device in "
                              f"{1000 * (rested - started):.0f} ms, {screen} of them reached the screen "
                              f"({presented - screen} dropped)")
                        if found == args.pops:
                            return 0
        finally:
            browser.close()
    finally:
        server.stop()
    if not found:
        print("browser: no pop found on the board")
    return 0


if __name__ == "__main__":
    sys.exit(main())
