"""The page's screenshots in docs/: a phone upright and on its side, a desktop browser, the
dark scheme, 200 % zoom and 320 CSS pixels wide, each with a size chosen; and the first frame
while the program is on its way.

    screenshots.py SITE DOCS-FOLDER

Runs under Debian's /usr/bin/python3 (python3-selenium), as test_web.py does.
"""

import os
import sys
import threading

from selenium.webdriver.common.keys import Keys

import test_web as t

SHOTS = [
    # file, viewport, device pixels per CSS pixel, scheme, touch, the kind, the size typed
    ("screenshot-web-390x844.png", (390, 844), 1, "light", True, "rbtnNut", "M10"),
    ("screenshot-web-844x390.png", (844, 390), 1, "light", True, "rbtnBolt", "M10"),
    ("screenshot-web-1280x900.png", (1280, 900), 1, "light", False, "rbtnNut", "M10"),
    ("screenshot-web-dark-390x844.png", (390, 844), 1, "dark", True, "rbtnBolt", "M10"),
    ("screenshot-web-dark-1280x900.png", (1280, 900), 1, "dark", False, "rbtnNut", "M10"),
    ("screenshot-web-zoom-200.png", (640, 450), 2, "light", False, "rbtnNut", "M64"),
    ("screenshot-web-320.png", (320, 640), 1, "light", False, "rbtnBolt", "M64"),
]


def main():
    site, docs = sys.argv[1:3]
    server = t.Server(site)
    driver = t.make_driver()
    page = t.Page(driver, server.url)
    try:
        for name, viewport, ratio, scheme, touch, kind, size in SHOTS:
            t.use_scheme(page, scheme)
            t.touch(page, touch)
            page.open(viewport=viewport, ratio=ratio)
            page.focus_box_by_tab()
            page.keys(*size)
            page.el(kind).click()
            page.keys(Keys.TAB)  # the focus back on the box, with its ring
            page.wait(lambda: page.js("return [...document.querySelectorAll('img')].every((i) => i.hidden || i.complete)"),
                      "the drawing")
            page.screenshot(docs, name)
            print(os.path.join(docs, name))
        # The first frame, the module held back.
        t.use_scheme(page, "light")
        t.touch(page, True)
        released = threading.Event()
        holding = t.Server(site, hold=("NejiKikaku.wasm", released))
        try:
            page.cdp("Emulation.setDeviceMetricsOverride", {"width": 390, "height": 844, "deviceScaleFactor": 1,
                                                            "mobile": False})
            driver.get(holding.url)
            page.wait(lambda: page.js("return document.querySelector('#neji-app[inert] img').complete"), "the first frame")
            page.screenshot(docs, "screenshot-web-loading.png")
            print(os.path.join(docs, "screenshot-web-loading.png"))
        finally:
            released.set()
            holding.stop()
    finally:
        driver.quit()
        server.stop()


if __name__ == "__main__":
    main()
