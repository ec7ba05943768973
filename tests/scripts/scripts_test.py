#!/usr/bin/env python3
"""The set-up scripts on machines unlike this one: the Debian mirror lookup over the usual layouts of apt's
sources (the files in a temporary folder, apt pointed at it), and failing steps of the test command and of the
browser build, each of which must name itself on standard error before the non-zero status."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DEBIAN = "http://deb.debian.org/debian/"
SECURITY_822 = """\
Types: deb
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
"""
NODESOURCE = "deb [signed-by=/usr/share/keyrings/nodesource.gpg] https://deb.nodesource.com/node_20.x nodistro main\n"
DOCKER = "deb https://download.docker.com/linux/debian bookworm stable\n"

# name, {file in the sources folder: text}, the (address, suites) the deb-src entries must name, in order; None
# where no entry can be made.
LAYOUTS = [
    ("deb822 files only", {
        "sources.list.d/debian.sources": textwrap.dedent("""\
            Types: deb
            URIs: http://deb.debian.org/debian
            Suites: bookworm bookworm-updates
            Components: main
            Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

            """) + SECURITY_822,
    }, [(DEBIAN, "bookworm bookworm-updates")]),
    ("a one-line sources.list only", {
        "sources.list": "deb http://deb.debian.org/debian bookworm main\n"
                        "deb http://security.debian.org/debian-security bookworm-security main\n",
    }, [(DEBIAN, "bookworm")]),
    ("both, each with its own mirror", {
        "sources.list": "deb http://ftp.de.debian.org/debian bookworm main contrib non-free-firmware\n",
        "sources.list.d/debian.sources": "Types: deb\nURIs: http://deb.debian.org/debian\n"
                                         "Suites: bookworm-updates\nComponents: main\n",
    }, [("http://deb.debian.org/debian/", "bookworm-updates"), ("http://ftp.de.debian.org/debian/", "bookworm")]),
    ("several mirrors in one deb822 entry, with options and third parties beside", {
        "sources.list.d/mirrors.sources": "Types: deb deb-src\nURIs: http://a.example/debian https://b.example/debian\n"
                                          "Suites: bookworm\nComponents: contrib main\nArchitectures: amd64\n",
        "sources.list.d/nodesource.list": NODESOURCE,
        "sources.list.d/docker.list": DOCKER,
    }, [("http://a.example/debian/", "bookworm"), ("https://b.example/debian/", "bookworm")]),
    ("a mirror with a path, and options in brackets", {
        "sources.list": "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] "
                        "http://mirror.example.org/pub/linux/debian bookworm main\n"
                        "deb http://mirror.example.org/pub/linux/debian bookworm-updates main\n",
    }, [("http://mirror.example.org/pub/linux/debian/", "bookworm bookworm-updates")]),
    ("third-party entries only", {"sources.list.d/nodesource.list": NODESOURCE, "sources.list.d/docker.list": DOCKER},
     None),
    ("Debian without its main component", {"sources.list": "deb http://deb.debian.org/debian bookworm contrib\n"},
     None),
    ("another release's mirror", {"sources.list": "deb http://deb.debian.org/debian trixie main\n"}, None),
    ("no sources at all", {}, None),
]


def stanzas(text):
    """The (address, suites) of each deb822 entry, checking that each is a main deb-src entry."""
    found = []
    for block in text.strip().split("\n\n"):
        fields = dict(line.split(": ", 1) for line in block.splitlines())
        assert fields["Types"] == "deb-src" and fields["Components"] == "main", block
        found.append((fields["URIs"], fields["Suites"]))
    return found


class MirrorLookup(unittest.TestCase):
    def test_layouts(self):
        for name, files, expected in LAYOUTS:
            with self.subTest(name), tempfile.TemporaryDirectory() as etc:
                (Path(etc) / "sources.list.d").mkdir()
                for path, text in files.items():
                    (Path(etc) / path).write_text(text)
                run = subprocess.run([ROOT / "scripts" / "debian-sources", "--apt-etc", etc, "--codename", "bookworm"],
                                     capture_output=True, text=True)
                if expected is None:
                    self.assertEqual(run.returncode, 1, run.stdout)
                    self.assertEqual(run.stdout, "")
                    lines = run.stderr.splitlines()
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertIn("no deb-src entry can be made", lines[0])
                else:
                    self.assertEqual(run.returncode, 0, run.stderr)
                    self.assertEqual(run.stderr, "")
                    self.assertEqual(stanzas(run.stdout), expected)


def fake_tools(folder, tools):
    """Programs that stand in for the machine's own, each a shell script body."""
    for name, body in tools.items():
        path = folder / name
        path.write_text("#!/bin/sh\n" + body + "\n")
        path.chmod(0o755)


# Every package counts as installed, so that scripts/deps asks nothing of apt.
INSTALLED = {"dpkg-query": "echo 'install ok installed'"}
# scripts, the fakes, what standard error must say (in this order), and the status.
FAILURES = [
    ("the native build's configure step", ["scripts/test"],
     {**INSTALLED, "cmake": 'if [ "$1" = -S ]; then echo "CMake Error: no compiler" >&2; exit 3; fi'},
     ["scripts/build: `cmake -S . -B build", "failed (status 3)", "CMake Error: no compiler",
      "scripts/test: line", "`scripts/build ", "failed (status 3)"], 3),
    ("the browser build on a machine whose apt knows no Debian mirror", ["scripts/web"],
     {**INSTALLED, "cmake": "exit 0", "emcc": "echo 'emcc (fake) 3.1.6'",
      "apt-get": 'if [ "$1" = indextargets ] || [ "$5" = indextargets ]; then exit 0; fi; exit 100'},
     ["debian-sources: apt uses no Debian mirror", "scripts/web-libs: line", "`scripts/debian-sources",
      "failed (status 1)", "scripts/web: line", "`cache=$(scripts/web-libs)` failed (status 1)"], 1),
]


class FailingSteps(unittest.TestCase):
    def test_each_failing_step_names_itself(self):
        for name, command, tools, said, status in FAILURES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                tmp = Path(tmp)
                # A copy of the scripts, so that nothing they write lands in this checkout.
                shutil.copytree(ROOT / "scripts", tmp / "repo" / "scripts")
                (tmp / "bin").mkdir()
                fake_tools(tmp / "bin", tools)
                env = dict(os.environ, PATH=f"{tmp / 'bin'}:{os.environ['PATH']}",
                           QUORBLE_WEB_LIBS=str(tmp / "web-libs"), QUORBLE_TEST_WEB="1")
                run = subprocess.run([tmp / "repo" / command[0], *command[1:]], cwd=tmp, env=env,
                                     capture_output=True, text=True, timeout=120)
                self.assertEqual(run.returncode, status, run.stderr)
                at = 0
                for text in said:
                    found = run.stderr.find(text, at)
                    self.assertGreaterEqual(found, 0, f"{text!r} not said after position {at}:\n{run.stderr}")
                    at = found + len(text)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
