#!/usr/bin/env python3
"""Writes platform/gfx/line_break_table.cpp, the line-breaking class of every code point, from the Unicode
Character Database (Debian's unicode-data: /usr/share/unicode).

The classes the breaker never sees are resolved here: AI, SG and XX become AL; SA becomes CM for a combining
mark (Mn, Mc) and AL otherwise; CJ becomes NS (strict Japanese is applied on top, by the breaker). Two classes
are split for the rules that look at more than the class: an OP or CP that is East Asian wide (F, W, H) is OPW
or CPW, which the rule between brackets and letters leaves out, and an unassigned Extended_Pictographic code
point is IDX, which an emoji modifier sticks to. AL is the default, so its ranges are left out.

usage: gen_table.py [--ucd /usr/share/unicode] [--out FILE | --check FILE]   (standard output without either)
--check compares what it would write with FILE: status 0 when equal, 1 when not, 77 (skipped) when the data
is missing or of another Unicode version than the table's.
"""
import argparse
import os
import sys

VERSION = "15.0.0"
SKIPPED = 77
DEFAULT = "AL"
# The order of the enum in line_break_table.h.
CLASSES = ["AL", "BK", "CR", "LF", "NL", "SP", "ZW", "ZWJ", "CM", "WJ", "GL", "BA", "HY", "NS", "BB", "B2", "CB",
           "OP", "OPW", "CL", "CP", "CPW", "QU", "EX", "IS", "SY", "IN", "PR", "PO", "NU", "HL", "ID", "IDX", "EB",
           "EM", "H2", "H3", "JL", "JV", "JT", "RI"]


def ranges(path):
    """(first, last, value) of each data line of a UCD file of the 'code(..code);value # comment' form."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            codes, value = (part.strip() for part in line.split(";")[:2])
            first, _, last = codes.partition("..")
            yield int(first, 16), int(last or first, 16), value


def general_categories(path):
    """The general category of each code point UnicodeData.txt lists, its <..., First>/<..., Last> pairs opened."""
    out = {}
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.split(";")
            code, name, category = int(fields[0], 16), fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            for c in range(first if name.endswith(", Last>") else code, code + 1):
                out[c] = category
    return out


def classes(ucd):
    line_break = {}
    for first, last, value in ranges(os.path.join(ucd, "LineBreak.txt")):
        for c in range(first, last + 1):
            line_break[c] = value
    wide = set()
    for first, last, value in ranges(os.path.join(ucd, "EastAsianWidth.txt")):
        if value in ("F", "W", "H"):
            wide.update(range(first, last + 1))
    pictographic = set()
    for first, last, value in ranges(os.path.join(ucd, "emoji", "emoji-data.txt")):
        if value == "Extended_Pictographic":
            pictographic.update(range(first, last + 1))
    category = general_categories(os.path.join(ucd, "UnicodeData.txt"))

    out = []
    for c in range(0x110000):
        cls = line_break.get(c, "XX")
        if cls in ("AI", "SG", "XX"):
            cls = "AL"
        elif cls == "SA":
            cls = "CM" if category.get(c) in ("Mn", "Mc") else "AL"
        elif cls == "CJ":
            cls = "NS"
        elif cls in ("OP", "CP") and c in wide:
            cls += "W"
        elif cls == "ID" and c in pictographic and c not in category:
            cls = "IDX"
        if cls not in CLASSES:
            sys.exit(f"gen_table.py: class {cls} of U+{c:04X} is not one the breaker knows")
        out.append(cls)
    return out


def table(cls):
    rows = []
    first = 0
    for c in range(1, 0x110001):
        if c == 0x110000 or cls[c] != cls[first]:
            if cls[first] != DEFAULT:
                rows.append((first, c - 1, cls[first]))
            first = c
    return rows


def source(rows):
    lines = [
        "// The line-breaking class of every code point not AL: written by tools/linebreak/gen_table.py from the",
        f"// Unicode Character Database (Unicode {VERSION}, Debian's unicode-data). Do not edit: run the script.",
        '#include "platform/gfx/line_break_table.h"',
        "",
        "#include <iterator>",
        "",
        "namespace plat::gfx {",
        "",
        "const LineBreakRange LineBreakRanges[] = {",
    ]
    for first, last, cls in rows:
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}, Lb::{cls}}},")
    lines += ["};", "const std::size_t LineBreakRangeCount = std::size(LineBreakRanges);", "",
              "}  // namespace plat::gfx", ""]
    return "\n".join(lines)


def version(ucd):
    """The Unicode version LineBreak.txt's first line names ("# LineBreak-15.0.0.txt"), or None."""
    try:
        with open(os.path.join(ucd, "LineBreak.txt"), encoding="utf-8") as f:
            first = f.readline().strip()
    except OSError:
        return None
    return first.removeprefix("# LineBreak-").removesuffix(".txt")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ucd", default="/usr/share/unicode")
    target = parser.add_mutually_exclusive_group()
    target.add_argument("--out")
    target.add_argument("--check")
    args = parser.parse_args()
    found = version(args.ucd)
    if found != VERSION:
        print(f"gen_table.py: the table is of Unicode {VERSION}; {args.ucd} holds "
              f"{'no LineBreak.txt' if found is None else found}", file=sys.stderr)
        sys.exit(SKIPPED if args.check else 1)
    text = source(table(classes(args.ucd)))
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"gen_table.py: {args.check} is not what the script writes from {args.ucd}: "
                         f"run tools/linebreak/gen_table.py --out {args.check}")
    elif args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
