"""The page's screenshots in docs/: a phone upright and on its side, a desktop browser, and the
dark scheme, each with a size chosen.

    screenshots.py SITE DOCS-FOLDER

Runs under Debian's /usr/bin/python3 (python3-selenium), as test_web.py does.
"""

import os
import sys

from selenium.webdriver.common.keys import Keys

import test_web as t

SHOTS = [
    # file, viewport, scheme, the kind
    ("screenshot-web-390x844.png", (390, 844), "light", "rbtnNut"),
    ("screenshot-web-844x390.png", (844, 390), "light", "rbtnBolt"),
    ("screenshot-web-1280x900.png", (1280, 900), "light", "rbtnNut"),
    ("screenshot-web-dark-390x844.png", (390, 844), "dark", "rbtnBolt"),
    ("screenshot-web-dark-1280x900.png", (1280, 900), "dark", "rbtnNut"),
]


def main():
    site, docs = sys.argv[1:3]
    server = t.Server(site)
    driver = t.make_driver()
    page = t.Page(driver, server.url)
    try:
        for name, viewport, scheme, kind in SHOTS:
            t.use_scheme(page, scheme)
            page.open(viewport=viewport)
            page.focus_box_by_tab()
            page.keys("M", "1", "0")
            page.el(kind).click()
            page.keys(Keys.TAB)  # the focus back on the box, with its ring
            page.wait(lambda: page.js("return [...document.querySelectorAll('img')].every((i) => i.hidden || i.complete)"),
                      "the drawing")
            page.screenshot(docs, name)
            print(os.path.join(docs, name))
    finally:
        driver.quit()
        server.stop()


if __name__ == "__main__":
    main()
