#!/usr/bin/env python3
"""Starts a PostgreSQL server of its own for a test and stops it afterwards, whatever happens.

The cluster lives in a new temporary folder (initdb, then pg_ctl), listens on a Unix socket in that folder only (no
TCP port to collide with anything), trusts local connections, and runs as an unprivileged user: the caller, or
`nobody` when the caller is root (PostgreSQL refuses to run as root). As a program:

    with_postgres.py -- COMMAND ARGS...

runs COMMAND with QUORBLE_TEST_POSTGRES set to the server's URL and exits with its status. As a module, `Postgres`
is a context manager with `url`, `stop()` and `start()` (the fault tests stop and start it under a running server).
"""
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

BIN = Path("/usr/lib/postgresql/15/bin")


def as_user():
    """The command prefix and user that run the server: the caller, or nobody for root."""
    if os.geteuid() != 0:
        return [], pwd.getpwuid(os.geteuid()).pw_name
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"], "nobody"


class Postgres:
    def __init__(self):
        self.dir = Path(tempfile.mkdtemp(prefix="quorble-pg-"))
        self.data = self.dir / "data"
        self.prefix, self.user = as_user()
        if os.geteuid() == 0:
            shutil.chown(self.dir, "nobody", "nogroup")
        self.dir.chmod(0o755)
        self.log = self.dir / "server.log"
        self.url = f"postgresql:///postgres?host={self.dir}&user={self.user}"

    def run(self, *args):
        done = subprocess.run(self.prefix + [str(a) for a in args], capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError(f"{args[0]} failed ({done.returncode}): {done.stdout}{done.stderr}")

    def __enter__(self):
        if not (BIN / "initdb").exists():
            raise RuntimeError(f"{BIN / 'initdb'} is missing: scripts/deps --test installs postgresql-15")
        self.run(BIN / "initdb", "-D", self.data, "--auth=trust", "--no-sync", "-E", "UTF8", "--locale=C.UTF-8")
        with open(self.data / "postgresql.conf", "a") as conf:
            conf.write(f"listen_addresses = ''\nunix_socket_directories = '{self.dir}'\nmax_connections = 200\n"
                       "shared_buffers = 64MB\n")
        self.start()
        return self

    def start(self):
        self.run(BIN / "pg_ctl", "-D", self.data, "-l", self.log, "-w", "-t", "60", "start")

    def stop(self, mode="fast"):
        self.run(BIN / "pg_ctl", "-D", self.data, "-m", mode, "-w", "-t", "60", "stop")

    def __exit__(self, *exc):
        try:
            self.stop("immediate")
        except RuntimeError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)
        return False


def main():
    args = sys.argv[1:]
    if args[:1] == ["--"]:
        args = args[1:]
    if not args:
        print("usage: with_postgres.py -- COMMAND ARGS...", file=sys.stderr)
        return 2
    with Postgres() as pg:
        env = dict(os.environ, QUORBLE_TEST_POSTGRES=pg.url)
        return subprocess.run(args, env=env).returncode


if __name__ == "__main__":
    sys.exit(main())
