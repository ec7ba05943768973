#!/usr/bin/env python3
"""What the program says when it starts, case by case from one table: its whole standard error, its exit status
and, when a window opens, the window (its size, full screen without a window manager, its class matching the
launcher entry; F11 between full screen and a window).

Runs itself again under xvfb-run (a 1024 x 768 screen, no window manager, no reset between clients); skipped
(exit 77) when Xvfb, xdotool or ImageMagick's import is missing.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).parent))
from whole_game import read_png  # noqa: E402

SKIP = 77
SCREEN = (1024, 768)
LAUNCHER = Path(__file__).resolve().parents[2] / "desktop" / "example.brellix.Quorble.desktop"
NO_DISPLAY = "quorble: cannot open a window: no display found (is DISPLAY or WAYLAND_DISPLAY set?)"
NO_SOUND = "quorble: no sound device found; playing without sound"


def fail(message):
    print("start_messages: " + message, file=sys.stderr)
    sys.exit(1)


def exactly(line):
    return re.escape(line)


@dataclass
class Case:
    name: str
    args: list
    env: dict                # changes to the environment; None removes a variable
    said: list               # standard error, line by line (regular expressions)
    code: int = 0
    window: tuple = None     # the window's size when one opens; SCREEN for full screen
    keys: list = field(default_factory=list)   # then (key, the window's size after it), one after the other
    needs: list = field(default_factory=list)  # what must hold on this machine for the case to mean anything


def no_kms_device():
    """With a console display device SDL could open a window without X or Wayland."""
    return not any(Path("/dev/dri").glob("card*"))


def cases():
    quiet_sound = {"SDL_AUDIODRIVER": "dummy"}
    # A machine without sound, whatever this one has: ALSA's default card does not exist and no sound server runs.
    no_sound = {"SDL_AUDIODRIVER": None, "ALSA_CARD": "99", "ALSA_PCM_CARD": "99",
                "PULSE_SERVER": "unix:/nonexistent", "PIPEWIRE_REMOTE": "/nonexistent", "JACK_NO_START_SERVER": "1"}
    nothing = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None}
    return [
        Case("no display", [], nothing, [exactly(NO_DISPLAY)], 1, needs=[no_kms_device]),
        Case("a display that does not answer", [], {**nothing, "DISPLAY": ":7319"},
             [exactly("quorble: cannot open a window: the display DISPLAY=:7319 does not answer")], 1,
             needs=[no_kms_device]),
        Case("a video driver asked for by name that fails", [], {"SDL_VIDEODRIVER": "nonesuch"},
             [exactly("quorble: cannot open a window: SDL_VIDEODRIVER=nonesuch failed: ") + ".+"], 1),
        Case("a scale that fits", ["--scale", "2"], quiet_sound, [], window=(480, 640)),
        Case("a scale cut to fit", ["--scale", "4"], quiet_sound,
             [exactly("quorble: --scale 4 does not fit the screen; using --scale 2")], window=(480, 640)),
        Case("no sound device", ["--scale", "1"], no_sound, [exactly(NO_SOUND)], window=(240, 320)),
        Case("full screen without a window manager", ["--fullscreen"], quiet_sound, [], window=SCREEN,
             keys=[("F11", (480, 640)), ("F11", SCREEN)]),
    ]


def xdotool(*args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)


def launcher_class():
    found = re.search(r"^StartupWMClass=(.+)$", LAUNCHER.read_text(), re.M)
    if not found:
        fail(f"{LAUNCHER.name} names no StartupWMClass")
    return found.group(1)


def find_window(process, case):
    deadline = time.time() + 90  # a loaded machine may take its time to bring up SDL
    while time.time() < deadline:
        if process.poll() is not None:
            fail(f"{case.name}: quorble ended early with {process.returncode}")
        found = xdotool("search", "--onlyvisible", "--name", "^Quorble$")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.2)
    fail(f"{case.name}: no Quorble window appeared")


def lit_rows_and_columns(image):
    """The first and last row and column holding a pixel that is not black."""
    width, height, rows = image
    lit_rows = [y for y, row in enumerate(rows) if any(row)]
    lit_columns = [x for x in range(width) if any(rows[y][3 * x:3 * x + 3] != b"\0\0\0" for y in lit_rows[::8])]
    return (lit_rows[0], lit_rows[-1], lit_columns[0], lit_columns[-1]) if lit_rows and lit_columns else None


def check_window(window, case, size, out):
    """The window comes to the given size and shows the whole screen picture in it (centred, full height)."""
    deadline = time.time() + 60
    while True:
        subprocess.run(["import", "-window", window, f"png24:{out / 'window.png'}"], check=True, timeout=30)
        image = read_png(out / "window.png")
        lit = lit_rows_and_columns(image)
        # the screen is up once the picture reaches from the top of the window to its bottom
        if tuple(image[:2]) == size and lit and lit[0] <= 1 and lit[1] >= image[1] - 2:
            break
        if time.time() > deadline:
            fail(f"{case.name}: the window is {image[0]} x {image[1]} (expected {size[0]} x {size[1]}), its picture "
                 f"covers rows and columns {lit}")
        time.sleep(0.5)
    left, right = lit[2], image[0] - 1 - lit[3]
    if abs(left - right) > 2:
        fail(f"{case.name}: the picture is not centred in the window: {left} columns black on the left, {right} "
             f"on the right")


def check_class(window, case):
    """The window carries the launcher entry's class, by which docks match the two."""
    cls = launcher_class()
    by_class = xdotool("search", "--class", f"^{re.escape(cls)}$").stdout.split()
    if window not in by_class:
        fail(f"{case.name}: the window's class is not {cls}, the launcher entry's StartupWMClass")


def run_case(quorble, case, out):
    folder = out / re.sub(r"\W+", "-", case.name)
    folder.mkdir()
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent", SDL_RENDER_DRIVER="software",
               XDG_RUNTIME_DIR=str(folder))  # an empty runtime folder: no Wayland or sound server to find
    env.pop("SDL_VIDEODRIVER", None)
    for name, value in case.env.items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    stderr = open(folder / "stderr.txt", "w+")
    process = subprocess.Popen([quorble, *case.args, "--root", str(folder / "root")], env=env,
                               stdout=subprocess.DEVNULL, stderr=stderr, text=True)
    try:
        if case.window:
            window = find_window(process, case)
            check_window(window, case, case.window, folder)
            check_class(window, case)
            for key, size in case.keys:
                xdotool("key", "--window", window, key)
                check_window(window, case, size, folder)
            # Closed as a desktop's log-out does: no key whose modifier a focus change in the window could lose.
            process.terminate()
        code = process.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail(f"{case.name}: quorble did not end")
    finally:
        if process.poll() is None:
            process.kill()
        stderr.seek(0)
        said = stderr.read().splitlines()
        stderr.close()
    if code != case.code:
        fail(f"{case.name}: exit status {code}, expected {case.code}; it said {said}")
    if len(said) != len(case.said) or not all(re.fullmatch(p, line) for p, line in zip(case.said, said)):
        fail(f"{case.name}: standard error was {said}, expected lines matching {case.said}")


def inner(args):
    out = Path(args.out)
    for case in cases():
        unmet = [need.__name__ for need in case.needs if not need()]
        if unmet:
            print(f"start_messages: {case.name}: not run here ({', '.join(unmet)} does not hold)")
            continue
        run_case(args.quorble, case, out)
        print(f"start_messages: {case.name}: as expected")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inner:
        inner(args)
        return
    if not all(shutil.which(tool) for tool in ("xvfb-run", "Xvfb", "xdotool", "import")):
        print("start_messages: skipped, Xvfb, xdotool or ImageMagick is missing")
        sys.exit(SKIP)
    out = Path(args.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    result = subprocess.run(["xvfb-run", "-a", "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24 -noreset", sys.executable,
                             __file__, "--inner", "--quorble", args.quorble, "--out", str(out)], timeout=600)
    sys.exit(result.returncode)


if __name__ == "__main__":
    main()
