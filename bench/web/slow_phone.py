"""The page on a slow phone's first visit, against the bare page (bench/web/baseline), as users
would meet it: how soon the drawing is painted, how soon a key in the size box takes effect
(for the program: the first key that changes M; for the bare page, which has no program: the
first key that lands in its box), and how many bytes the visit downloaded.

    slow_phone.py SITE [OTHER_SITE ...] [--runs N] [--compress none|gzip|br]

The phone: 390×844 CSS pixels at 3 device pixels each, touch, its CPU four times slower
(Chromium's throttling); its link 1.6 Mbit/s with 150 ms round trips, made by the server
itself, for every byte the browser fetches (the page's and the service worker's alike: the
browser's own network emulation does not cover the worker). Every visit is a first visit: a
fresh browser profile and an origin of its own. The sites take turns in each round (in an order
drawn anew each round, the same orders in every run), and each figure is the median of its
visits, given with its ratio to the bare page's.

While a page loads, the bench taps the size box and types "M" every 100 ms, as an impatient user
would, until the key takes effect; the page itself notes the time of that (from the
navigation's start). The bytes are what the server sent from the navigation until 3 seconds
after that key. With --compress, the server sends each file gzip or brotli compressed where
the browser accepts it (as a server set up so would; the brotli tool comes from Debian's
brotli package).

Runs under Debian's /usr/bin/python3 (python3-selenium); needs chromium and chromedriver.
"""

import argparse
import functools
import gzip
import http.server
import os
import random
import shutil
import socketserver
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "ui", "web"))
from test_web import make_driver  # noqa: E402
from bench_web import deployed_copy  # noqa: E402

RATE = 1.6e6 / 8  # bytes per second
RTT = 0.150

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
         ".wasm": "application/wasm", ".jpg": "image/jpeg", ".png": "image/png", ".svg": "image/svg+xml",
         ".webmanifest": "application/manifest+json"}


class Link:
    """One phone's link: every byte any connection sends waits for its turn at RATE."""

    def __init__(self):
        self.lock = threading.Lock()
        self.free_at = 0.0
        self.sent = 0

    def send(self, out, data):
        for i in range(0, len(data), 4096):
            chunk = data[i:i + 4096]
            with self.lock:
                start = max(time.monotonic(), self.free_at)
                self.free_at = start + len(chunk) / RATE
                self.sent += len(chunk)
                done = self.free_at
            time.sleep(max(0.0, done - time.monotonic()))
            out.write(chunk)


class PhoneHandler(http.server.SimpleHTTPRequestHandler):
    link = None
    compress = "none"
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        time.sleep(RTT)  # the request's way there and the answer's first byte back
        path = self.translate_path(self.path.split("?")[0])
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            data = f.read()
        encoding = None
        accepted = self.headers.get("Accept-Encoding", "")
        kind = os.path.splitext(path)[1]
        if self.compress != "none" and self.compress in accepted and kind not in (".jpg", ".png"):
            packed = path + (".br" if self.compress == "br" else ".gz")
            if os.path.isfile(packed):
                with open(packed, "rb") as f:
                    data = f.read()
                encoding = self.compress
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(kind, "application/octet-stream"))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        self.link.send(self.wfile, data)


class QuietServer(socketserver.ThreadingTCPServer):
    """Says nothing of a connection the browser dropped (a browser that was closed)."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class PhoneServer:
    def __init__(self, folder, compress):
        self.link = Link()
        handler = functools.partial(type("Handler", (PhoneHandler,), {"link": self.link, "compress": compress}),
                                    directory=folder)
        self.httpd = QuietServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# Notes, in the page, when the drawing is painted and when the key took effect.
WATCH = """
window.nejiBench = {paint: null, key: null};
new PerformanceObserver((list) => {
  for (const e of list.getEntries())
    if (e.element && e.element.localName === 'img' && nejiBench.paint === null) nejiBench.paint = e.renderTime || e.startTime;
}).observe({type: 'largest-contentful-paint', buffered: true});
(function look() {
  const m = document.getElementById('neji-leditM');
  const box = document.querySelector('#box input');
  if (nejiBench.key === null && ((m && m.value) || (box && box.value !== '-ネジ呼び寸法'))) nejiBench.key = performance.now();
  if (nejiBench.key === null) requestAnimationFrame(look);
})();
"""

BOX = """
const box = document.querySelector('#box input') ||
  document.querySelector('[data-neji="cboxTapSize.input"], #neji-cboxTapSize');
if (!box) return null;
const r = box.getBoundingClientRect();
return r.width ? [r.left + r.width / 2, r.top + r.height / 2] : null;
"""


def visit(folder, compress):
    """One first visit of the site in folder: (paint ms, key ms, bytes)."""
    server = PhoneServer(folder, compress)
    driver = make_driver()
    try:
        # A browser just started is still busy with itself for a while (more so on a loaded
        # machine): the phone has been on for a moment before the user opens the page.
        driver.get("about:blank")
        time.sleep(1.5)
        cdp = driver.execute_cdp_cmd
        cdp("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True})
        cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        cdp("Emulation.setCPUThrottlingRate", {"rate": 4})
        cdp("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH})
        cdp("Page.navigate", {"url": server.url})
        end = time.time() + 60
        result = None
        while time.time() < end:
            try:
                state = driver.execute_script("return window.nejiBench || null")
                if state and state["key"] is not None and state["paint"] is not None:
                    result = state
                    break
                point = driver.execute_script(BOX)
                if point:
                    x, y = point
                    cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
                    cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                    cdp("Input.dispatchKeyEvent", {"type": "keyDown", "key": "M", "code": "KeyM", "text": "M",
                                                   "windowsVirtualKeyCode": 77})
                    cdp("Input.dispatchKeyEvent", {"type": "keyUp", "key": "M", "code": "KeyM", "windowsVirtualKeyCode": 77})
            except Exception:  # the page is between documents
                pass
            time.sleep(0.1)
        if result is None:
            try:
                said = driver.execute_script("const n = document.getElementById('neji-failure');"
                                             " return [n && n.textContent, performance.getEntriesByName('neji-ready').length,"
                                             " window.nejiBench]")
            except Exception as e:  # noqa: BLE001 (what the page can still tell)
                said = str(e)
            print("slow_phone: %s did not take a key within a minute: %r" % (folder, said), file=sys.stderr)
            return None
        time.sleep(3)
        return result["paint"], result["key"], server.link.sent
    finally:
        driver.quit()
        server.stop()


def compressed(folder, compress):
    """Writes name.gz or name.br beside each text and module file of folder."""
    if compress == "none":
        return
    if compress == "br" and not shutil.which("brotli"):
        subprocess.run(["bash", os.path.join(HERE, "..", "..", "scripts", "setup.sh"), "--only", "brotli"], check=True)
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            if os.path.splitext(name)[1] in (".html", ".js", ".css", ".wasm", ".svg", ".webmanifest"):
                if compress == "gzip":
                    with open(path, "rb") as f, gzip.open(path + ".gz", "wb", compresslevel=9) as out:
                        out.write(f.read())
                else:
                    subprocess.run(["brotli", "-q", "11", "-f", "-o", path + ".br", path], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("sites", nargs="+")
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--compress", choices=("none", "gzip", "br"), default="none")
    args = parser.parse_args()
    baseline = deployed_copy(os.path.join(HERE, "baseline"), os.path.join(HERE, "..", "..", "resources", "bolt.jpg"))
    copies = [deployed_copy(site) for site in args.sites]
    for folder in copies + [baseline]:
        compressed(folder, args.compress)
    names = args.sites + ["baseline"]
    figures = {name: [] for name in names}
    orders = random.Random(1)
    try:
        for _ in range(args.runs):
            order = list(range(len(names)))
            orders.shuffle(order)
            for i in order:
                figure = visit((copies + [baseline])[i], args.compress)
                if figure:
                    figures[names[i]].append(figure)
    finally:
        for folder in copies + [baseline]:
            shutil.rmtree(folder, ignore_errors=True)
    medians = {name: [statistics.median(v[k] for v in runs) for k in range(3)] for name, runs in figures.items()}
    bare = medians["baseline"]
    print("a slow phone's first visits (1.6 Mbit/s, 150 ms, CPU x4, 390x844 at 3x), %d rounds, served %s:"
          % (args.runs, {"none": "uncompressed", "gzip": "gzip", "br": "brotli"}[args.compress]))
    for name in names:
        paint, key, sent = medians[name]
        print("  %-28s drawing painted %6.0f ms (%.2fx)  first key %6.0f ms (%.2fx)  %7.0f bytes (%.2fx)"
              % (name, paint, paint / bare[0], key, key / bare[1], sent, sent / bare[2]))


if __name__ == "__main__":
    main()
