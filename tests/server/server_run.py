"""What the server's outside tests share: a quorble-server process of their own, requests to it, and codes."""
import http.client
import json
import os
import signal
import socket
import subprocess
import time
from pathlib import Path

TODAY = "2024-01-01"
KEY = "k" * 32


class Server:
    """quorble-server on 127.0.0.1 and a port of its own, its log kept in `log`."""

    def __init__(self, binary, db, out, *extra, today=TODAY, wrap=()):
        self.log = Path(out) / f"server-{time.monotonic_ns()}.log"
        self.out = open(self.log, "w")
        args = [*wrap, str(binary), "--listen", "127.0.0.1:0", "--db", str(db), "--today", today, *extra]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.out, text=True)
        line = self.process.stdout.readline()
        if "serving http://" not in line:
            self.process.kill()
            raise RuntimeError(f"the server did not start: {line}{self.log.read_text()}")
        self.port = int(line.split("http://127.0.0.1:")[1].split("/")[0])
        # The request log goes on to a file of its own, read by no one but a person looking into a failure.
        self.copier = subprocess.Popen(["cat"], stdin=self.process.stdout, stdout=self.out)

    def kill(self):
        """kill -9: no chance to finish anything."""
        self.process.send_signal(signal.SIGKILL)
        self.process.wait(30)
        self.copier.wait(30)
        self.process.stdout.close()
        self.out.close()

    def stop(self):
        """SIGTERM, after which the server must end by itself and cleanly (a sanitizer's report would end it
        otherwise)."""
        if self.process.poll() is not None:
            return  # killed, or stopped already
        self.process.send_signal(signal.SIGTERM)
        try:
            status = self.process.wait(60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = "not at all"
        self.copier.wait(30)
        self.process.stdout.close()
        self.out.close()
        if status != 0:
            raise AssertionError(f"the server ended with {status} (see {self.log}): {self.log.read_text()[-2000:]}")

    def request(self, method, path, body=None, headers=None, timeout=30):
        """(status, parsed JSON or text, headers) of one request on a new connection."""
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            data = body if isinstance(body, (bytes, type(None))) else json.dumps(body).encode()
            c.request(method, path, body=data, headers=headers or {})
            r = c.getresponse()
            text = r.read()
            kind = r.getheader("Content-Type", "")
            value = json.loads(text) if kind.startswith("application/json") else text
            return r.status, value, dict(r.getheaders())
        finally:
            c.close()

    def submit(self, code, name="Tester", key=KEY, timeout=30):
        return self.request("POST", "/api/v1/scores", {"code": code, "name": name, "key": key}, timeout=timeout)[:2]

    def board(self, date=TODAY, mode="classic", query="limit=100"):
        status, value, _ = self.request("GET", f"/api/v1/boards/{date}/{mode}?{query}")
        return value if status == 200 else (status, value)

    def raw(self, data, timeout=10):
        """Sends bytes as they are and gives back what came, up to the server's close or `timeout`."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(data)
            got = b""
            try:
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    got += chunk
            except socket.timeout:
                pass
            return got


def codes(tool, *args):
    done = subprocess.run([str(tool), *map(str, args)], capture_output=True, text=True, check=True, timeout=120)
    return done.stdout.split()


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"{what} did not happen within {seconds} s")


def key_of(name):
    """A player's key of their own, fixed by the name: 32 base64url characters."""
    return (name.encode().hex() + "x" * 32)[:32]


def in_namespace_available():
    return subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"],
                          capture_output=True).returncode == 0 or os.geteuid() == 0
