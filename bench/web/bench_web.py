"""Start-up and key response of the browser program, in headless Chromium.

    bench_web.py SITE [OTHER_SITE ...] [--runs N]

1. Navigation to the first frame with the drawing: the program's page (SITE, out/web) against
   a bare hand-written page with the same controls and the drawing (bench/web/baseline), in
   alternating runs on one browser, all from warm caches (the program's from its service
   worker). The time is the largest contentful paint's, which on both pages is the drawing's
   first frame, counted from the navigation's start. Prints the medians and their ratio, and,
   for a page whose first frame is its own (written into index.html by the build), when the
   program had taken it over and the form took input (the mark neji-ready).
   Further sites (the program built another way) take their turn in the same rounds, so that
   each is compared with the baseline under the same load of the machine. Each round visits
   the sites in a new order (the same orders in every run), so that none always follows
   another; every site is served from a copy whose files are all a day old, as a site put on
   its server earlier (Chromium treats files changed minutes ago differently: the program's
   loads were a quarter slower from a fresh copy than from the same bytes a day old).
   With --first-visit every load is a first visit instead: each site is served from a new
   origin in each round.
2. A key in the size box (the first SITE): for each of the 17 entries' first characters and digits typed with
   the text selected, whether M, D and H are rewritten before the next animation frame, and
   how long the page took from the key event to that frame.

Runs under Debian's /usr/bin/python3 (python3-selenium); needs chromium and chromedriver.
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "ui", "web"))
from test_web import Server, make_driver  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

FIRST_FRAME = """
const done = arguments[arguments.length - 1];
const finish = (entries) => {
  const last = entries[entries.length - 1];
  done({t: last.renderTime || last.startTime, tag: last.element ? last.element.tagName : ''});
};
new PerformanceObserver((list, observer) => {
  const img = list.getEntries().filter((e) => e.element && e.element.tagName === 'IMG');
  if (img.length) { observer.disconnect(); finish(img); }
}).observe({type: 'largest-contentful-paint', buffered: true});
"""


READY = """
const done = arguments[arguments.length - 1];
const end = performance.now() + 10000;
const look = () => {
  const mark = performance.getEntriesByName('neji-ready')[0];
  if (mark) done(mark.startTime);
  else if (performance.now() > end) done(null);
  else setTimeout(look, 5);
};
look();
"""


def first_frame(driver, url, ready=None):
    """The time of the first frame with the drawing; the time the program took the form over
    is appended to ready, where given and where the page marks it."""
    driver.get(url)
    result = driver.execute_async_script(FIRST_FRAME)
    if ready is not None:
        mark = driver.execute_async_script(READY)
        if mark is not None:
            ready.append(mark)
    return result["t"]


def deployed_copy(folder, *extra_files):
    """A copy of folder, with extra_files beside its own, whose files and folders all date from
    a day ago."""
    copy = tempfile.mkdtemp()
    shutil.copytree(folder, copy, dirs_exist_ok=True)
    for extra in extra_files:
        shutil.copy(extra, copy)
    past = time.time() - 24 * 3600
    for root, dirs, files in os.walk(copy):
        for name in dirs + files:
            os.utime(os.path.join(root, name), (past, past))
    os.utime(copy, (past, past))
    return copy


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("others", nargs="*", metavar="other_site")
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--first-visit", action="store_true",
                        help="every load a first visit: each site served from a new origin each round")
    args = parser.parse_args()
    here = os.path.dirname(os.path.abspath(__file__))
    baseline = deployed_copy(os.path.join(here, "baseline"), os.path.join(here, "..", "..", "resources", "bolt.jpg"))
    sites = [args.site] + args.others
    copies = [deployed_copy(site) for site in sites]
    servers = [Server(copy) for copy in copies]
    program_server, baseline_server = servers[0], Server(baseline)
    orders = random.Random(1)
    driver = make_driver()
    driver.set_script_timeout(20)
    try:
        # The first visits fill the caches (and install the program's service worker).
        for _ in range(2):
            for server in servers + [baseline_server]:
                first_frame(driver, server.url)
        times = [[] for _ in sites]
        ready = [[] for _ in sites]
        bare = []
        for _ in range(args.runs):
            order = list(range(len(sites) + 1))
            orders.shuffle(order)
            for i in order:
                # A first visit: an origin the browser has never seen (no service worker, no
                # cached file or compiled module of it).
                fresh = Server(baseline if i == len(sites) else copies[i]) if args.first_visit else None
                if i == len(sites):
                    bare.append(first_frame(driver, (fresh or baseline_server).url))
                else:
                    times[i].append(first_frame(driver, (fresh or servers[i]).url, ready[i]))
                if fresh:
                    fresh.stop()
        mb = statistics.median(bare)
        print("first frame with the drawing, %d rounds, each site once a round%s (ms from navigation start):"
              % (args.runs, ", every load a first visit" if args.first_visit else ""))
        for site, program in zip(sites, times):
            mp = statistics.median(program)
            print("  %-30s median %6.1f  min %6.1f  max %6.1f  ratio of the medians %.2f"
                  % (site, mp, min(program), max(program), mp / mb))
        print("  %-30s median %6.1f  min %6.1f  max %6.1f" % ("baseline", mb, min(bare), max(bare)))
        for site, marks in zip(sites, ready):
            if marks:
                print("  %-30s the program had the form (took input) at median %6.1f  min %6.1f  max %6.1f"
                      % (site, statistics.median(marks), min(marks), max(marks)))

        driver.get(program_server.url)
        # The page's own first frame is there before the program: wait for the program's box.
        while not driver.execute_script("return !!document.getElementById('neji-cboxTapSize')"):
            time.sleep(0.01)
        driver.execute_script("document.getElementById('neji-cboxTapSize').focus()")
        same_frame, delays = 0, []
        keys = ["M"] + list("1234568") + ["M"]
        for key in keys:
            driver.execute_script("const b = document.getElementById('neji-cboxTapSize'); b.select();"
                                  "window.nejiProbe = null;"
                                  "document.addEventListener('keydown', (e) => {"
                                  "  requestAnimationFrame(() => { window.nejiProbe = {"
                                  "    edits: ['M', 'D', 'H'].map((x) => document.getElementById('neji-ledit' + x).value),"
                                  "    delay: performance.now() - e.timeStamp}; });"
                                  "}, {once: true, capture: true});")
            ActionChains(driver).send_keys(key).perform()
            probe = None
            while probe is None:
                probe = driver.execute_script("return window.nejiProbe")
            time.sleep(0.2)  # anything the page would still do later has been done by now
            final = driver.execute_script("return ['M', 'D', 'H'].map((x) => document.getElementById('neji-ledit' + x).value)")
            text = driver.execute_script("return document.getElementById('neji-cboxTapSize').value")
            if probe["edits"] == final:
                same_frame += 1
            delays.append(probe["delay"])
            probe["m"], probe["d"] = final[0], final[1]
            print("  key %-2s -> %-10s M %-3s D %-4s, next frame %.1f ms after the key event"
                  % (key, text, probe["m"], probe["d"], probe["delay"]))
        print("keys whose M, D and H were rewritten before the next frame: %d of %d; median key to frame %.1f ms"
              % (same_frame, len(keys), statistics.median(delays)))
    finally:
        driver.quit()
        for server in servers + [baseline_server]:
            server.stop()
        for copy in copies + [baseline]:
            shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()
