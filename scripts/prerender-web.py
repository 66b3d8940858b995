"""Writes the page's first frame into a built site: the form as the program itself makes it at
its start, run in headless Chromium from the site, saved into index.html, so that the browser
paints the window's first state before the program has arrived. The program takes those
elements over when it starts (nejiDom.create in src/ui/web/WebGlue.js).

    prerender-web.py SITE-FOLDER

What the saved frame holds, and how it differs from the live page:
- every element the program made, under the key it made it with (data-neji: the control's
  name and the element's part), without its id (a page's scripts and tests know the program is
  there when its ids are); an element made without a key, which the program would not take
  over, is an error;
- the fields' texts and the radio buttons' states as attributes;
- the elements' styles as rules of the style sheet (the page's Content-Security-Policy allows
  no style attribute in the markup), for [data-neji="KEY"]; they stop applying when the
  program takes the element over and removes its number;
- the drawing as its file beside the page (copied there), at single size: a screen that
  shows the double-size one gets it from the program when it takes over (a srcset would
  have the browser fetch it a second time, and give a drawing that has not come to the
  program);
- the whole form inert and busy: nothing in it takes the focus, a click or a key until the
  program has taken over.

Runs under Debian's /usr/bin/python3 (python3-selenium) with Debian's chromium.
"""

import base64
import functools
import hashlib
import http.server
import os
import shutil
import socketserver
import sys
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# (beside this script)
from time_scale import scaled  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))

SAVE = r"""
const app = document.getElementById('neji-app');
const rules = [];
const pictures = [];
const unkeyed = [];
for (const e of app.querySelectorAll('*')) {
  if (!e.dataset.neji) unkeyed.push(e.localName);
  if (e.localName === 'input') {
    if (e.type === 'radio' || e.type === 'checkbox') e.toggleAttribute('checked', e.checked);
    else e.setAttribute('value', e.value);
  }
  if (e.localName === 'img' && e.src.startsWith('data:')) {
    pictures.push([e.dataset.neji, e.src.slice(e.src.indexOf(',') + 1)]);
    e.removeAttribute('src');
  }
  if (e.hasAttribute('style')) {
    rules.push('[data-neji="' + e.dataset.neji + '"] { ' + e.style.cssText + ' }');
    e.removeAttribute('style');
  }
  e.removeAttribute('id');
}
if (app.hasAttribute('style')) {
  rules.push('#neji-app[inert] { ' + app.style.cssText + ' }');
  app.removeAttribute('style');
}
app.setAttribute('inert', '');
app.setAttribute('aria-busy', 'true');
return {html: app.outerHTML, css: rules.join('\n'), pictures: pictures, unkeyed: unkeyed};
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def main():
    site = sys.argv[1]
    handler = functools.partial(QuietHandler, directory=site)
    httpd = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
    httpd.daemon_threads = True
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for arg in ("--headless=new", "--disable-gpu", "--window-size=1280,900", "--lang=ja", "--no-first-run",
                "--disable-extensions", "--disable-background-networking", "--disable-component-update"):
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "window.nejiPrerendering = true;"})
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                               {"width": 1280, "height": 900, "deviceScaleFactor": 1, "mobile": False})
        driver.get("http://127.0.0.1:%d/" % httpd.server_address[1])
        # 30 s times the tests' time factor: the build runs in the test command on busy machines too.
        end = time.time() + scaled(30)
        while not driver.execute_script("return !!document.getElementById('neji-cboxTapSize')"):
            if time.time() > end:
                raise SystemExit("prerender-web: the program did not start")
            time.sleep(0.05)
        if driver.execute_script("const d = document.getElementById('neji-message'); return !!(d && d.open)"):
            raise SystemExit("prerender-web: the program started with an error box")
        saved = driver.execute_script(SAVE)
        if saved["unkeyed"]:
            raise SystemExit("prerender-web: elements without a key: %s" % ", ".join(saved["unkeyed"]))
    finally:
        driver.quit()
        httpd.shutdown()

    html = saved["html"]
    # Each drawing shown is the picture file of the same bytes, beside the page.
    drawings = {}
    for name in sorted(os.listdir(os.path.join(ROOT, "resources"))):
        if name.endswith(".jpg"):
            with open(os.path.join(ROOT, "resources", name), "rb") as f:
                drawings[hashlib.sha256(f.read()).hexdigest()] = name
    for number, data in saved["pictures"]:
        name = drawings.get(hashlib.sha256(base64.b64decode(data)).hexdigest())
        if not name:
            raise SystemExit("prerender-web: a drawing the program shows is no file of resources/")
        shutil.copy(os.path.join(ROOT, "resources", name), os.path.join(site, name))
        # Painted in the first frame that has it, not a frame later (the page's largest paint).
        source = 'src="%s" decoding="sync" fetchpriority="high"' % name
        marker = 'data-neji="%s"' % number
        html = html.replace(marker, marker + " " + source, 1)

    index = os.path.join(site, "index.html")
    with open(index, encoding="utf-8") as f:
        page = f.read()
    empty = '<div id="neji-app"></div>'
    if empty not in page:
        raise SystemExit("prerender-web: index.html has no empty " + empty)
    with open(index, "w", encoding="utf-8") as f:
        f.write(page.replace(empty, html, 1))
    with open(os.path.join(site, "neji.css"), "a", encoding="utf-8") as f:
        f.write("\n/* The page's first frame, until the program takes it over (scripts/prerender-web.py). */\n")
        f.write(saved["css"] + "\n")
    print("%s: the first frame, %d elements, %d KiB of markup" % (
        index, html.count("data-neji="), len(html.encode()) // 1024))


if __name__ == "__main__":
    main()
