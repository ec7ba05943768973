#!/usr/bin/env python3
"""Packs the page's fonts: DejaVu Sans Condensed (regular and bold) and, for characters it lacks, the fonts the
desktop's fontconfig picks for them, each cut down (fonttools) to the characters the game can show: the
program's and the language packs' texts, the soft keyboard, the native names of the shipped languages, and every
character a name may hold. Writes the font files and the C++ table the browser's font lookup reads.

A name is typed one character at a time from the keyboard (the page passes each key's character on, with no
input method's composing), and shown in the regular face (the name dialog's field, the score tables): the regular
face keeps every character it has, and the kana and full-width forms a Japanese keyboard types come from their
fallback as on the desktop. What the desktop's fonts lack, the page lacks too."""
import argparse
import functools
import os
import re
import subprocess
import sys
import tempfile

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont

MAIN = {False: "DejaVu Sans Condensed:weight=80:slant=0", True: "DejaVu Sans Condensed:weight=200:slant=0"}
# Typed by a Japanese keyboard without composing: hiragana, katakana and their marks, the full-width and
# half-width forms.
TYPED_KANA = set(range(0x3001, 0x3100)) | set(range(0xFF01, 0xFFA0))


@functools.lru_cache(maxsize=None)
def fc_match(pattern):
    out = subprocess.run(["fc-match", "-f", "%{file}\t%{index}", pattern], capture_output=True, text=True,
                         check=True).stdout
    path, _, index = out.partition("\t")
    return path, int(index or 0)


@functools.lru_cache(maxsize=None)
def cmap_of(path, index):
    font = TTCollection(path).fonts[index] if path.endswith((".ttc", ".otc")) else TTFont(path, lazy=True)
    return frozenset(font.getBestCmap() or {})


def texts(paths, langnames, lcids):
    chars = set(range(0x20, 0x7F)) | set(range(0xA0, 0x180))  # what a keyboard types in Latin scripts
    chars |= {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x20AC, 0x2022}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        chars |= {ord(c) for c in text if ord(c) >= 0x20}
        # A C++ source names its symbols (the soft keyboard's keys) by escapes.
        chars |= {int(code, 16) for code in re.findall(r"\\u([0-9A-Fa-f]{4})", text)}
    with tempfile.TemporaryDirectory() as tmp:
        table = os.path.join(tmp, "names.cpp")
        subprocess.run([langnames, table], check=True, capture_output=True)
        for lcid, name in re.findall(r'\{0x([0-9A-F]{4}), u"((?:[^"\\]|\\.)*)"\}', open(table).read()):
            if int(lcid, 16) in lcids:
                text = re.sub(r"\\U([0-9A-F]{8})", lambda m: chr(int(m.group(1), 16)), name)
                chars |= {ord(c) for c in text}
    return chars


def cut(source, index, chars, out):
    options = subset.Options()
    options.font_number = index
    options.hinting = True  # the same hinted outlines as the desktop draws
    options.notdef_outline = True
    options.name_IDs = ["*"]
    # Text is shaped (HarfBuzz) with the font's own substitutions and positions: every feature is kept, with the
    # glyphs they lead to, so that the page shapes as the desktop does.
    options.layout_features = ["*"]
    options.drop_tables += ["DSIG", "FFTM"]
    font = subset.load_font(source, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(chars))
    subsetter.subset(font)
    subset.save_font(font, out, options)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True, help="folder for the font files")
    ap.add_argument("--table", required=True, help="the C++ table to write")
    ap.add_argument("--langnames", required=True, help="the host's quorble-langnames")
    ap.add_argument("--lcids", default="", help="the shipped packs' LCIDs, hexadecimal, separated by ';'")
    ap.add_argument("texts", nargs="+", help="resource scripts and sources whose texts are shown")
    args = ap.parse_args()
    lcids = {int(x, 16) for x in args.lcids.replace(",", ";").split(";") if x}
    chars = texts(args.texts, args.langnames, lcids)
    os.makedirs(args.out, exist_ok=True)
    files = []          # (source path, index) in the order first used
    used = {}           # file -> characters it must keep
    mains = {}
    fallback = {}       # (char, bold) -> file number
    for bold in (False, True):
        main_file = fc_match(MAIN[bold])
        if main_file not in used:
            files.append(main_file)
            used[main_file] = set()
        mains[bold] = files.index(main_file)
        have = cmap_of(*main_file)
        shown = chars if bold else chars | have | TYPED_KANA  # names are shown in the regular face only
        used[main_file] |= shown & have
        for c in sorted(shown - have):
            style = "200" if bold else "80"
            other = fc_match(f"sans-serif:weight={style}:charset={c:x}")
            if c not in cmap_of(*other):
                continue
            if other not in used:
                files.append(other)
                used[other] = set()
            used[other].add(c)
            fallback[(c, bold)] = files.index(other)
    names = []
    for n, (path, index) in enumerate(files):
        name = f"font{n}.ttf"
        cut(path, index, used[(path, index)], os.path.join(args.out, name))
        names.append(name)
        print(f"fonts.py: {name} from {os.path.basename(path)}: {len(used[(path, index)])} characters, "
              f"{os.path.getsize(os.path.join(args.out, name))} bytes")
    os.makedirs(os.path.dirname(os.path.abspath(args.table)), exist_ok=True)
    with open(args.table, "w") as t:
        t.write("// Written by web/fonts.py at build time: the packed font files and which one draws each character\n"
                "// that DejaVu Sans Condensed lacks, as the desktop's fontconfig chose them. Do not edit.\n"
                "#pragma once\n\n#include <cstdint>\n\nnamespace plat::web {\n\n")
        t.write("constexpr const char* FontFiles[] = {" + ", ".join(f'"/fonts/{n}"' for n in names) + "};\n")
        t.write(f"constexpr int MainFont[2] = {{{mains[False]}, {mains[True]}}};\n\n")
        t.write("struct FallbackFont {\n    char32_t codePoint;\n    bool bold;\n    std::uint8_t file;\n};\n\n")
        t.write("constexpr FallbackFont FallbackFonts[] = {\n")
        for (c, bold), n in sorted(fallback.items()):
            t.write(f"    {{0x{c:X}, {'true' if bold else 'false'}, {n}}},\n")
        if not fallback:
            t.write("    {0, false, 0},\n")
        t.write("};\n\n}  // namespace plat::web\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
