#!/usr/bin/env python3
"""Serves the built site on 127.0.0.1 with the two headers the game's threads need (COOP and COEP), and prints
the address. --no-isolation leaves them out, as many static hosts do (the service worker then adds them). A file
with a precompressed form beside it (NAME.br, NAME.gz, written by scripts/web) is sent in the best form the
browser accepts (brotli, then gzip), with "Vary: Accept-Encoding"."""
import argparse
import datetime
import email.utils
import functools
import http.server
import os
import sys

# Best first: what each form is called in Content-Encoding, and the suffix of its file.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (a q of 0 refuses one; "*" stands for any other)."""
    allowed, refused, star = set(), set(), False
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        name = name.strip().lower()
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name == "*":
            star = q > 0
        elif name:
            (allowed if q > 0 else refused).add(name)
    return {coding for coding, _ in ENCODINGS if coding in allowed or (star and coding not in refused)}


class Handler(http.server.SimpleHTTPRequestHandler):
    isolate = True
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json", ".data": "application/octet-stream"}

    def end_headers(self):
        if self.isolate:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        forms = [(coding, path + suffix) for coding, suffix in ENCODINGS if os.path.isfile(path + suffix)]
        if not forms:
            return super().send_head()
        allowed = accepted(self.headers.get("Accept-Encoding"))
        coding, chosen = next(((c, p) for c, p in forms if c in allowed), (None, path))
        modified = int(os.stat(path).st_mtime)  # the file's own: each of its forms is the same file
        if self.not_modified_since(modified):
            self.send_response(304)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if coding:
                self.send_header("Content-Encoding", coding)
            self.send_header("Vary", "Accept-Encoding")
            self.send_header("Content-Length", str(size))
            self.send_header("Last-Modified", self.date_time_string(modified))
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def not_modified_since(self, modified):
        """Whether the request's If-Modified-Since (without an If-None-Match) is at or after `modified`."""
        if "If-Modified-Since" not in self.headers or "If-None-Match" in self.headers:
            return False
        try:
            since = email.utils.parsedate_to_datetime(self.headers["If-Modified-Since"])
        except (TypeError, IndexError, OverflowError, ValueError):
            return False
        if since.tzinfo is None:
            since = since.replace(tzinfo=datetime.timezone.utc)
        return datetime.datetime.fromtimestamp(modified, datetime.timezone.utc) <= since

    def log_message(self, *args):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("site")
    ap.add_argument("--port", type=int, default=8040, help="0 picks a free one")
    ap.add_argument("--no-isolation", action="store_true")
    args = ap.parse_args()
    Handler.isolate = not args.no_isolation
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), functools.partial(Handler, directory=args.site))
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
