#!/usr/bin/env python3
"""Builds the Debian package from the build tree with CPack, as scripts/package does, and checks it: its name and
version, dependencies that are shared libraries only, its copyright file where Debian expects it, and contents
that are exactly what `cmake --install` puts in a prefix."""

import argparse
import shutil
import sys
from pathlib import Path

import checks
from checks import fail, run

checks.name = "package_check"


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--cpack", required=True)
    ap.add_argument("--build", required=True, type=Path)
    ap.add_argument("--version", required=True)
    ap.add_argument("--out", required=True, type=Path)
    args = ap.parse_args()
    shutil.rmtree(args.out, ignore_errors=True)
    args.out.mkdir(parents=True)

    run([args.cpack, "-G", "DEB", "--config", args.build / "CPackConfig.cmake", "-B", args.out / "deb"])
    debs = sorted((args.out / "deb").glob("quorble_*.deb"))
    if len(debs) != 1:
        fail(f"expected one quorble_*.deb, CPack made {[d.name for d in debs]}")
    deb = debs[0]
    arch = run(["dpkg", "--print-architecture"]).strip()
    if deb.name != f"quorble_{args.version}_{arch}.deb":
        fail(f"the package is named {deb.name}")

    fields = dict(line.split(": ", 1) for line in
                  run(["dpkg-deb", "--show", "--showformat=Package: ${Package}\\nVersion: ${Version}\\n"
                       "Depends: ${Depends}\\nSection: ${Section}\\n", deb]).splitlines())
    if fields["Package"] != "quorble" or fields["Version"] != args.version or fields["Section"] != "games":
        fail(f"control fields {fields}")
    depends = [d.strip().split(" ")[0] for d in fields["Depends"].split(",") if d.strip()]
    for needed in ("libc6", "libstdc++6", "libsdl2-2.0-0"):
        if needed not in depends:
            fail(f"Depends lacks {needed}: {fields['Depends']}")
    others = [d for d in depends if not d.startswith("lib")]
    if others:
        fail(f"Depends names more than shared libraries: {others}")

    # The same files as an install to a prefix, the prefix being /usr in the package.
    listing = run(["dpkg-deb", "--contents", deb]).splitlines()
    packaged = sorted(line.split()[-1][len("./usr/"):] for line in listing if not line.startswith("d"))
    # Debian policy: every package names its copyright in /usr/share/doc/<package>/copyright, uncompressed.
    if "share/doc/quorble/copyright" not in packaged:
        fail("the package has no /usr/share/doc/quorble/copyright")
    prefix = args.out / "prefix"
    run([args.cmake, "--install", args.build, "--prefix", prefix])
    installed = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if not p.is_dir())
    if packaged != installed:
        fail(f"the package holds {sorted(set(packaged) - set(installed))} more and "
             f"{sorted(set(installed) - set(packaged))} less than the install")
    print(f"package_check: {deb.name}, {deb.stat().st_size} bytes, {len(packaged)} files, Depends: {fields['Depends']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
