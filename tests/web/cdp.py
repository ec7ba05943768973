"""A small DevTools-protocol client for the browser tests: starts Debian's headless chromium with
--remote-debugging-pipe (messages as JSON, each ended by a NUL byte, on file descriptors 3 and 4) and drives
one page. Python's standard library only."""
import base64
import fcntl
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time


class BrowserError(Exception):
    pass


class Browser:
    def __init__(self, profile=None, width=240, height=320, extra_args=()):
        self.own_profile = profile is None
        self.profile = profile or tempfile.mkdtemp(prefix="quorble-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [
            shutil.which("chromium") or "/usr/bin/chromium", "--headless=new", "--remote-debugging-pipe",
            "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--autoplay-policy=no-user-gesture-required", "--disable-renderer-backgrounding",
            "--disable-background-timer-throttling", "--disable-backgrounding-occluded-windows",
            f"--user-data-dir={self.profile}", f"--window-size={width},{height}", *extra_args, "about:blank",
        ]

        def fds():
            # Through copies above 4 first: a pipe end that is itself 3 or 4 would stay close-on-exec under dup2.
            r, w = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10), fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(args, pass_fds=(), preexec_fn=fds, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, close_fds=False)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.next_id = 0
        self.replies = {}
        self.events = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = os.read(self.from_browser, 1 << 16)
            except OSError:
                chunk = b""
            if not chunk:
                with self.cond:
                    self.replies[None] = "closed"
                    self.cond.notify_all()
                return
            buffer += chunk
            while b"\0" in buffer:
                raw, buffer = buffer.split(b"\0", 1)
                message = json.loads(raw)
                with self.cond:
                    if "id" in message:
                        self.replies[message["id"]] = message
                    else:
                        self.events.append(message)
                    self.cond.notify_all()

    def send(self, method, params=None, session=None, timeout=60):
        with self.cond:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self.cond:
            while ident not in self.replies:
                if None in self.replies:
                    raise BrowserError(f"the browser closed during {method}")
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserError(f"no answer to {method} within {timeout} s")
                self.cond.wait(left)
            reply = self.replies.pop(ident)
        if "error" in reply:
            raise BrowserError(f"{method}: {reply['error']}")
        return reply.get("result", {})

    def new_page(self, width=240, height=320, scale=1):
        """A page of width x height CSS pixels. At the default one device pixel per CSS pixel the canvas shows the
        screen at scale 1, pixel for pixel; another `scale` is a phone's or a tablet's (a mobile viewport)."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, target, session)
        page.send("Emulation.setDeviceMetricsOverride", {"width": width, "height": height, "deviceScaleFactor": scale,
                                                         "mobile": scale != 1})
        return page

    def close(self):
        try:
            self.send("Browser.close", timeout=10)
        except BrowserError:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        for fd in (self.to_browser, self.from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        if self.own_profile:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.send("Page.enable")
        self.send("Runtime.enable")

    def send(self, method, params=None, timeout=60):
        return self.browser.send(method, params, self.session, timeout)

    def goto(self, url):
        self.send("Page.navigate", {"url": url})

    def eval(self, expression, timeout=60):
        result = self.send("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, timeout=timeout)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60, what=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                value = self.eval(expression)
            except BrowserError:
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise BrowserError(f"waited {timeout} s for {what or expression}")

    def game_state(self, condition, what, timeout=60):
        """The game's state dump that a test script's dump command writes in the page's files, once `condition`
        holds for it."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.eval("(() => { try { return FS.readFile('/test/out/state.json', { encoding: 'utf8' }); }"
                             " catch (e) { return null; } })()")
            try:
                dump = json.loads(text) if text else None
            except ValueError:
                dump = None  # caught while being written
            if dump is not None and condition(dump):
                return dump
            time.sleep(0.05)
        raise BrowserError(f"the game's state never showed {what}")

    def mouse(self, kind, x, y):
        self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                               "buttons": 1 if kind != "mouseReleased" else 0, "clickCount": 1})

    def click(self, x, y):
        self.mouse("mousePressed", x, y)
        self.mouse("mouseReleased", x, y)

    def touch(self, kind, points):
        self.send("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [{"x": x, "y": y} for x, y in points]})

    def tap_touch(self, x, y):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def screen(self):
        """The canvas's pixels as RGBA bytes with its width and height."""
        data = self.eval("(() => { const c = document.getElementById('screen');"
                         " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height);"
                         " let s = ''; const b = d.data; for (let i = 0; i < b.length; i += 8192)"
                         " s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
                         " return [c.width, c.height, btoa(s)]; })()")
        return data[0], data[1], base64.b64decode(data[2])

    def close(self):
        self.browser.send("Target.closeTarget", {"targetId": self.target})
