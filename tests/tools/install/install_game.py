#!/usr/bin/env python3
"""quorble-install as a player uses it: installed beside the game, the game played in its folder, removed again.

Checks the command line (help, errors), the installed layout (the program finds the setup library and the packs
beside itself), the player's scores moving from the device root into the game's folder (and showing in the score
table), a game saved and a score filed in the folder, and a removal that takes the game's data files and nothing
else.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keeps the source folder clean
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "shell"))
from whole_game import CLOCK, CLASSIC_BUTTON, cell_point  # noqa: E402
from game_over import no_groups, save_bytes  # noqa: E402

GAME = Path("Program Files") / "Quorble"


def fail(message):
    print("install_game: " + message, file=sys.stderr)
    sys.exit(1)


def run(command, env=None):
    return subprocess.run([str(c) for c in command], capture_output=True, text=True, timeout=300, env=env)


def play(quorble, root, out, name, lines):
    """Runs the game headless on the device at root with a script; gives the dumps it wrote, by name."""
    script = out / f"{name}.txt"
    script.write_text("\n".join(lines + ["quit"]) + "\n")
    result = run([quorble, "--headless", "--fast", "--clock", CLOCK, "--root", root, "--script", script])
    if result.returncode != 0:
        fail(f"{name}: quorble exited with {result.returncode}: {result.stderr.strip()}")


def dump(out, name):
    return json.loads((out / f"{name}.json").read_text())


def scores_file(name, points):
    """A score file whose Classic table starts with one entry of the player's."""
    extreme = [2000 - 200 * i for i in range(10)]
    classic = [points] + [900 - 100 * i for i in range(9)]
    names = [name] + [f"Player {i}" for i in range(1, 10)]
    slot = lambda text: text.encode("utf-16-le").ljust(64, b"\0")  # noqa: E731
    return (struct.pack("<10i", *extreme) + struct.pack("<10i", *classic) + b"".join(slot(n) for n in names) * 2 +
            bytes([1, 0, 0, 0]))


def check_command_line(install, out):
    result = run([install, "--help"])
    if result.returncode != 0 or "--root DIR" not in result.stdout or "--remove" not in result.stdout:
        fail("--help does not describe the options")
    (out / "cli").mkdir()
    cases = [
        (["--bogus"], 2, "unknown option"),
        (["--root"], 2, "needs a value"),
        (["--remove=yes"], 2, "takes no value"),
        (["--root", out / "cli", "--packs", out / "no-such-folder"], 2, "no folder of packs"),
        (["--root", out / "cli", "--remove"], 1, "not installed"),
        (["--root", out / "cli", "--setup-lib", out / "missing.so"], 1, "cannot load the setup library"),
    ]
    for arguments, code, text in cases:
        result = run([install] + arguments)
        lines = result.stderr.strip().splitlines()
        if result.returncode != code or len(lines) != 1 or text not in lines[0] or \
                not lines[0].startswith("quorble-install: "):
            fail(f"{arguments}: exit {result.returncode}, {result.stderr.strip()!r}, not {code} and '{text}'")


def check_installed_layout(install, setup_lib, libdir, out):
    """The program copied into a prefix finds the library and the packs there, with no option naming them."""
    prefix = out / "prefix"
    (prefix / "bin").mkdir(parents=True)
    (prefix / libdir / "quorble").mkdir(parents=True)
    (prefix / "share" / "quorble" / "packs").mkdir(parents=True)
    shutil.copy2(install, prefix / "bin" / "quorble-install")
    shutil.copy2(setup_lib, prefix / libdir / "quorble" / "libquorble-setup.so")
    (prefix / "share" / "quorble" / "packs" / "mui.0407.dll").write_bytes(b"a pack")
    env = dict(os.environ, QUORBLE_ROOT=str(out / "installed-root"))
    result = run([prefix / "bin" / "quorble-install"], env=env)
    if result.returncode != 0:
        fail(f"the installed program failed: {result.stderr.strip()}")
    if (out / "installed-root" / GAME / "mui.0407.dll").read_bytes() != b"a pack":
        fail("the installed program did not install the packs beside it into $QUORBLE_ROOT")


def check_scores_move(install, quorble, packs, real_packs, out):
    root = out / "moved-root"
    root.mkdir()
    (root / "scores.dat").write_bytes(scores_file("Rooty", 9999))
    result = run([install, "--root", root, "--packs", packs])
    if result.returncode != 0:
        fail(f"installing over old scores failed: {result.stderr.strip()}")
    if (root / "scores.dat").exists() or not (root / GAME / "scores.dat").exists():
        fail("the scores at the device root did not move into the game's folder")
    play(quorble, root, out, "moved", ["wait 6000", f"dump {out}/moved.json"])
    table = dump(out, "moved")
    if table["state"] != 128 or table["classicScores"][0] != 9999 or table["classicNames"][0] != "Rooty":
        fail(f"the score table does not show the moved scores: state {table['state']} "
             f"{table['classicScores'][:2]} {table['classicNames'][:2]}")
    # The game finds the packs it was installed with in its folder (a stand-in pack is no pack it could offer).
    offered = {item["lcid"] for item in table.get("languages", [])}
    shipped = {int(p.name.split(".")[1], 16) for p in packs.glob("mui.*.dll")}
    if real_packs and "languages" in table and not shipped <= offered:
        fail(f"the Language menu offers {sorted(offered)}, the installed packs are {sorted(shipped)}")


def check_play_and_remove(install, quorble, packs, out):
    root = out / "root"
    result = run([install, "--root", root, "--packs", packs])
    if result.returncode != 0:
        fail(f"installing failed: {result.stderr.strip()}")
    game = root / GAME
    if sorted(p.name for p in game.iterdir()) != sorted(p.name for p in packs.iterdir()):
        fail(f"the game's folder holds {sorted(p.name for p in game.iterdir())}")

    # A game ends and its score is filed, then a new game is left unfinished: both files land in the folder.
    board = [0 if row == 0 and col >= 8 else no_groups(col, row) for col in range(10) for row in range(10)]
    (game / "save.dat").write_bytes(save_bytes(300, 10, 0, 2, board))
    x, y = cell_point(8, 0)
    play(quorble, root, out, "filed", ["wait 1000", f"tap {x} {y}", "wait 1500", "key Tester", "press Return",
                                      "wait 500", f"dump {out}/filed.json"])
    if dump(out, "filed")["classicNames"][7] != "Tester":
        fail("the finished game's score was not filed")
    play(quorble, root, out, "saved", ["wait 500", f"tap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}", "wait 3000",
                                      f"dump {out}/saved.json"])
    if dump(out, "saved")["state"] != 1:
        fail("no game was being played when the program closed")
    scores = (game / "scores.dat").read_bytes()
    if len(scores) != 1364 or scores[720 + 7 * 64:720 + 7 * 64 + 12].decode("utf-16-le") != "Tester":
        fail("the score file in the game's folder does not hold the filed score")
    if len((game / "save.dat").read_bytes()) != 116:
        fail("the unfinished game was not saved in the game's folder")
    if (root / "scores.dat").exists() or (root / "save.dat").exists():
        fail("the game wrote its files at the device root")

    (game / "foreign.dat").write_bytes(b"someone else's")
    (game / "sub").mkdir()
    (game / "sub" / "deep.dat").write_bytes(b"in a sub-folder")
    (root / "root.dat").write_bytes(b"at the root")
    result = run([install, "--root", root, "--remove"])
    if result.returncode != 0:
        fail(f"removing failed: {result.stderr.strip()}")
    left = sorted(str(p.relative_to(game)) for p in game.rglob("*"))
    if left != ["sub", "sub/deep.dat"]:
        fail(f"the removal left {left} in the game's folder")
    if (root / "root.dat").read_bytes() != b"at the root" or \
            (game / "sub" / "deep.dat").read_bytes() != b"in a sub-folder":
        fail("the removal changed files outside the game's folder")
    if "InstallDir" in (root / "Windows" / "registry.reg").read_text():
        fail("the removal left the installer's record")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--install", required=True)
    parser.add_argument("--quorble", required=True)
    parser.add_argument("--setup-lib", required=True)
    parser.add_argument("--libdir", required=True, help="the library folder under the prefix, as installed")
    parser.add_argument("--packs", help="the built language packs (a stand-in pack when missing)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = Path(args.out).resolve()
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    packs = Path(args.packs) if args.packs and any(Path(args.packs).glob("mui.*.dll")) else None
    if packs is None:
        packs = out / "packs"
        packs.mkdir()
        (packs / "mui.0407.dll").write_bytes(b"a stand-in pack")

    check_command_line(args.install, out)
    check_installed_layout(args.install, args.setup_lib, args.libdir, out)
    check_scores_move(args.install, args.quorble, packs, packs != out / "packs", out)
    check_play_and_remove(args.install, args.quorble, packs, out)
    print("install_game: installed, played, removed")


if __name__ == "__main__":
    main()
