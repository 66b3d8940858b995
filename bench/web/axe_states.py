"""axe-core (bench/web/node_modules, pinned in package.json) in the page's states: the first
frame before the program has come, the bolt (as the page starts), the nut, the list open, the
error box (the page with a damaged drawing, and at the start at 2x with a damaged double-size
drawing) and the notice of a program that cannot start (its module blocked), at a desktop
browser's size and a phone's, in the light and the dark scheme.

    axe_states.py SITE TEST-SITE

Prints each state's violations (rule, impact, how many elements) and "N passed, M failed"
(a state with any violation, of any impact, fails). Runs under Debian's /usr/bin/python3.
"""

import os
import shutil
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "ui", "web"))
import test_web as t  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

RUN = """
const done = arguments[arguments.length - 1];
axe.run(document, {resultTypes: ['violations']}).then(
  (r) => done(r.violations.map((v) => [v.id, v.impact, v.nodes.length, v.nodes.slice(0, 3).map((n) => n.target.join(' '))])),
  (e) => done(String(e)));
"""


def bolt(p):
    pass


def nut(p):
    p.el("rbtnNut").click()
    p.expect(nut=True)


def list_open(p):
    p.focus_box_by_tab()
    p.keys("M", "1")
    p.keys(Keys.F4)
    p.expect(expanded="true")


def error_box(p):
    p.open(p.test_url)
    p.wait(lambda: p.js("const d = document.getElementById('neji-message'); return d && d.open"), "the error box")


def served(p, folder, **server):
    """Loads a site folder from a server of its own (stopped at the end)."""
    s = t.Server(folder, **server)
    p.servers.append(s)
    p.d.get(s.url)
    return s


def starting(p):
    release = threading.Event()
    p.releases.append(release)
    served(p, p.site, hold=("NejiKikaku.wasm", release))
    p.wait(lambda: p.js("return document.querySelector('#neji-app[inert] img').complete"), "the first frame")


def startup_error_box_2x(p):
    viewport = p.js("return [innerWidth, innerHeight]")
    p.cdp("Emulation.setDeviceMetricsOverride", {"width": viewport[0], "height": viewport[1], "deviceScaleFactor": 2,
                                                 "mobile": False})
    folder = t.fresh_copy(p.site, t.damage_drawing("bolt@2x.jpg", "cut"))
    p.folders.append(folder)
    served(p, folder)
    p.wait(lambda: p.js("const d = document.getElementById('neji-message'); return d && d.open"), "the error box")


def cannot_start(p):
    p.cdp("Network.enable")
    p.cdp("Network.setBlockedURLs", {"urls": ["*NejiKikaku.wasm"]})
    try:
        served(p, p.site)
        p.wait(lambda: t.notice(p)["text"], "the notice")
    finally:
        p.cdp("Network.setBlockedURLs", {"urls": []})
        p.cdp("Network.disable")


STATES = [("starting", starting), ("bolt", bolt), ("nut", nut), ("list open", list_open), ("error box", error_box),
          ("error box at the start, 2x", startup_error_box_2x), ("cannot start", cannot_start)]
VIEWS = [("1280×900", (1280, 900)), ("390×844", (390, 844))]


def main():
    site, test_site = sys.argv[1:3]
    with open(os.path.join(HERE, "node_modules", "axe-core", "axe.min.js"), encoding="utf-8") as f:
        axe = f.read()
    server, test_server = t.Server(site), t.Server(test_site)
    driver = t.make_driver()
    p = t.Page(driver, server.url)
    p.test_url = test_server.url
    p.site = site
    p.servers, p.releases, p.folders = [], [], []
    passed = failed = 0
    version = None
    try:
        for scheme in ("light", "dark"):
            for view, viewport in VIEWS:
                for state, setup in STATES:
                    t.use_scheme(p, scheme)
                    p.open(viewport=viewport)
                    setup(p)
                    p.js(axe)
                    version = p.js("return axe.version")
                    violations = p.d.execute_async_script(RUN)
                    for release in p.releases:
                        release.set()
                    name = "%s, %s, %s" % (state, view, scheme)
                    if violations:
                        failed += 1
                        print("FAIL: %s: %r" % (name, violations))
                    else:
                        passed += 1
                        print("PASS: %s: no violation" % name)
    finally:
        for release in p.releases:
            release.set()
        driver.quit()
        for s in [server, test_server] + p.servers:
            s.stop()
        for folder in p.folders:
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    print("axe-core %s" % version)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
