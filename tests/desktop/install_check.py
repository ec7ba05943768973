#!/usr/bin/env python3
"""Installs Quorble to a temporary prefix and checks what a desktop gets: the expected files, the icons at their
sizes, the launcher entry and the AppStream file passing their validators and translated into the packs' languages,
the release from the changelog, the manual pages (the keys a player uses, no pointer to a file that is not
installed), the Debian documentation files, and the installed program running headless from there (installing
itself into a fresh device on its first start only, into that device alone), and again after the whole prefix has
been moved elsewhere."""

import argparse
import gzip
import json
import os
import re
import shutil
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

import checks
from checks import fail, run

checks.name = "install_check"

APP_ID = "example.brellix.Quorble"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
CLOCK = 133485408000000000  # 2024-01-01 00:00 UTC
CLASSIC_BUTTON = (60, 26 + 230)
SOURCE = Path(__file__).resolve().parents[2]
# The languages of the shipped packs, as desktops name them.
LOCALES = ("de", "fr", "es", "it", "pt_BR", "pl", "ja")
MANUALS = ("share/man/man6/quorble.6.gz", "share/man/man6/quorble-install.6.gz", "share/man/man1/quorble-rc.1.gz")
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        fail(f"{path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def expected_files(args):
    files = ["bin/quorble", "bin/quorble-rc", f"share/applications/{APP_ID}.desktop",
             f"share/metainfo/{APP_ID}.metainfo.xml", *MANUALS, "share/doc/quorble/copyright",
             "share/doc/quorble/changelog.gz", "share/icons/hicolor/scalable/apps/quorble.svg"]
    files += [f"share/icons/hicolor/{s}x{s}/apps/quorble.png" for s in ICON_SIZES]
    if args.expect_installer:
        files.append("bin/quorble-install")
    if args.expect_setup:
        files.append(f"{args.libdir}/quorble/libquorble-setup.so")
    return files


def check_files(prefix, args):
    for rel in expected_files(args):
        if not (prefix / rel).is_file():
            fail(f"{rel} was not installed")
    for s in ICON_SIZES:
        size = png_size(prefix / f"share/icons/hicolor/{s}x{s}/apps/quorble.png")
        if size != (s, s):
            fail(f"the {s} x {s} icon is {size[0]} x {size[1]}")
    packs = sorted(p.name for p in (prefix / "share/quorble/packs").glob("mui.*.dll"))
    if args.expect_packs and not packs:
        fail("no language pack was installed in share/quorble/packs")
    for program in ("bin/quorble", "bin/quorble-rc"):
        data = (prefix / program).read_bytes()
        for folder in (args.build, Path(__file__).resolve().parents[2]):
            if str(folder).encode() in data:
                fail(f"{program} names the build's folder {folder}: it would not work once installed elsewhere")
    return packs


def newest_release(changelog):
    """The version and date of the changelog's first release heading."""
    found = re.search(r"^## (\S+) \((\d{4}-\d\d-\d\d)\)$", changelog, re.M)
    if not found:
        fail("the changelog has no release heading")
    return found.groups()


def check_launcher(prefix):
    entry = prefix / f"share/applications/{APP_ID}.desktop"
    run(["desktop-file-validate", entry])
    text = entry.read_text()
    # Docks match the running window with the entry by this class, which the program gives its window.
    for line in ("Exec=quorble\n", "Icon=quorble\n", "Categories=Game;LogicGame;\n", f"StartupWMClass={APP_ID}\n"):
        if line not in text:
            fail(f"the launcher entry lacks the line {line.strip()!r}")
    for key in ("GenericName", "Comment", "Keywords"):
        missing = [loc for loc in LOCALES if f"\n{key}[{loc}]=" not in text]
        if missing:
            fail(f"the launcher entry has no {key} for {missing}")


def check_metainfo(prefix, version, changelog):
    metainfo = prefix / f"share/metainfo/{APP_ID}.metainfo.xml"
    run(["appstreamcli", "validate", "--no-net", metainfo])
    info = metainfo.read_text()
    for part in ("<content_rating", "<screenshot", "<description>", "<control>keyboard</control>",
                 f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>"):
        if part not in info:
            fail(f"the metainfo lacks {part!r}")
    # The release is the changelog's, not the day of the build.
    newest, date = newest_release(changelog)
    releases = ET.parse(metainfo).getroot().findall("releases/release")
    if newest != version or not releases or releases[0].get("version") != version or releases[0].get("date") != date:
        fail(f"the metainfo's first release is {[r.attrib for r in releases[:1]]}, the changelog's {newest} of {date}")
    # Every text the software centre shows, in every language of the packs.
    root = ET.parse(metainfo).getroot()
    for path in ("summary", "description/p", "description/ul/li", "screenshots/screenshot/caption"):
        elements = root.findall(path)
        english = [e for e in elements if e.get(XML_LANG) is None]
        for loc in LOCALES:
            translated = [e for e in elements if e.get(XML_LANG) == loc]
            if len(translated) != len(english) or not all((e.text or "").strip() for e in translated):
                fail(f"the metainfo has {len(translated)} {path} in {loc}, {len(english)} in English")


def check_manuals(prefix, version, help_text):
    pages = {}
    for rel in MANUALS:
        page = gzip.decompress((prefix / rel).read_bytes()).decode()
        if not page.startswith(".\\\"") or f'"Quorble {version}"' not in page or "@" in page:
            fail(f"{rel} does not carry the version, or has a placeholder left")
        pages[Path(rel).name[:-len(".gz")]] = page
    # What the pages and --help point at is installed: other pages, never files of the source tree.
    for name, page in pages.items():
        see_also = page[page.index(".SH SEE ALSO"):]
        for ref, section in re.findall(r"\.BR ([\w\\-]+) \((\d)\)", see_also):
            if f"{ref.replace(chr(92), '')}.{section}" not in pages:
                fail(f"{name} refers to {ref}({section}), which is not installed")
    for name, text in list(pages.items()) + [("quorble --help-all", help_text)]:
        if re.search(r"[\w/]\.md\b", text):
            fail(f"{name} points at a Markdown file of the source tree, which is not installed")
    # The keys --help lists are in the manual page's KEYS section and in the README's Playing section.
    keys_block = help_text[help_text.index("\nKeys:\n"):]
    keys = [k for line in keys_block.splitlines()[2:] if line.startswith("  ")
            for k in re.split(r", ", line[2:21].strip()) if k]
    if not keys:
        fail("--help lists no keys")
    section = pages["quorble.6"].split("\n.SH KEYS\n", 1)[-1].split("\n.SH ", 1)[0]
    manual_keys = " ".join(re.sub(r"\s*\+\s*", "+", re.sub(r"^\.\w+ ?", "", line).replace('"', ""))
                           for line in section.splitlines())
    playing = (SOURCE / "README.md").read_text().split("\n## Playing\n", 1)[1].split("\n## ", 1)[0]
    for key in keys:
        if key not in manual_keys or key not in playing:
            fail(f"the key {key!r} of --help is missing from the manual page's KEYS or the README's Playing section")


def check_documents(prefix, version):
    copyright_file = (prefix / "share/doc/quorble/copyright").read_text()
    if not copyright_file.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n") \
            or "\nFiles: *\n" not in copyright_file or "\nLicense: " not in copyright_file:
        fail("the copyright file is not in Debian's machine-readable format")
    changelog = gzip.decompress((prefix / "share/doc/quorble/changelog.gz").read_bytes()).decode()
    if changelog != (SOURCE / "CHANGELOG.md").read_text() or newest_release(changelog)[0] != version:
        fail("the installed changelog is not the repository's, or does not start with this version")
    return changelog


def check_desktop_files(prefix, version):
    changelog = check_documents(prefix, version)
    check_launcher(prefix)
    check_metainfo(prefix, version, changelog)
    check_manuals(prefix, version, run([prefix / "bin/quorble", "--help-all"]))


def play(prefix, folder, root=None, env=None):
    """Runs the installed program headless into a Classic game on the device at root (a fresh one in folder when
    none is given) and returns its state dump."""
    folder.mkdir(parents=True, exist_ok=True)
    script = folder / "script.txt"
    script.write_text(f"wait 1500\ntap {CLASSIC_BUTTON[0]} {CLASSIC_BUTTON[1]}\nwait 2500\ndump state.json\nquit\n")
    run([prefix / "bin/quorble", "--headless", "--fast", "--clock", CLOCK, "--root", root or folder / "root",
         "--script", script], cwd=folder, env=env)
    dump = json.loads((folder / "state.json").read_text())
    if len(dump.get("board", [])) != 100 or dump.get("state") is None:
        fail(f"{folder.name}: the dump does not show a game")
    return dump


def offered_locales(dump):
    return {item["lcid"] for item in dump["languages"]}


def check_first_start_only(prefix, out, packs):
    """The game installs itself on a device's first start only, and into that device alone."""
    root = out / "player"
    other = out / "other-player-data"
    (other / "quorble").mkdir(parents=True)
    (other / "quorble" / "scores.dat").write_bytes(b"another player's scores")
    env = dict(os.environ, XDG_DATA_HOME=str(other))
    play(prefix, out / "first-start", root, env)
    game_folder = root / "Program Files" / "Quorble"
    removed = game_folder / packs[0]
    removed.unlink()  # the player's own change to the installed game
    later = play(prefix, out / "later-start", root, env)
    if removed.exists() or int(packs[0].split(".")[1], 16) in offered_locales(later):
        fail("a later start installed the game again over the player's device")
    if [p.relative_to(other) for p in other.rglob("*")] != [Path("quorble"), Path("quorble/scores.dat")] or \
            (other / "quorble" / "scores.dat").read_bytes() != b"another player's scores":
        fail("installing into one device changed another player's files")


def check_runs(prefix, out, version, packs):
    said = run([prefix / "bin/quorble", "--version"])
    if said != f"quorble {version}\n":
        fail(f"--version says {said!r}, the build's version is {version}")
    dump = play(prefix, out / "installed")
    if packs is not None:
        # the game installed itself into the fresh device on its first start: the Language sub-menu offers
        # English and every pack that came with it
        offered = offered_locales(dump)
        shipped = {int(name.split(".")[1], 16) for name in packs}
        if not {0} | shipped <= offered:
            fail(f"the Language sub-menu offers locales {sorted(offered)}, the installed packs are {sorted(shipped)}")
    return dump


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("--version", required=True)
    ap.add_argument("--libdir", required=True)
    ap.add_argument("--expect-installer", action="store_true")
    ap.add_argument("--expect-setup", action="store_true")
    ap.add_argument("--expect-packs", action="store_true")
    ap.add_argument("--out", required=True, type=Path)
    args = ap.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    args.out.mkdir(parents=True)
    prefix = args.out / "prefix"
    run([args.cmake, "--install", args.build, "--prefix", prefix])
    packs = check_files(prefix, args)
    check_desktop_files(prefix, args.version)
    # The packs reach the device through the installer's code, which the game runs on its first start.
    offered = packs if args.expect_installer else None
    first = check_runs(prefix, args.out, args.version, offered)
    if args.expect_installer:
        check_first_start_only(prefix, args.out, packs)

    # The prefix moved as a whole still works: nothing in it points back to where it was installed.
    moved = args.out / "elsewhere" / "usr"
    moved.parent.mkdir()
    prefix.rename(moved)
    again = check_runs(moved, args.out / "elsewhere", args.version, offered)
    if again["board"] != first["board"] or again.get("languages") != first.get("languages"):
        fail("the moved install plays differently")
    print(f"install_check: {len(expected_files(args))} files, {len(packs)} packs, validators pass, runs from "
          f"{prefix} and {moved}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
