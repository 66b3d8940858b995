"""The browser program in headless Chromium, driven with real key and mouse events.

    test_web.py SITE TEST-SITE TABLE-SITE TABLE-JSON [--shots FOLDER] [-k NAME-PART]

SITE is the built site (out/web), TEST-SITE the same page with a damaged drawing
(out/web-test), TABLE-SITE the same page with a reader of its controls (out/web-table) and
TABLE-JSON the scenario table as the C++ reader reads it (tests/support/scenario_json.cpp).
Each case loads the page afresh from a local static server. First every case of the scenario
table (tests/scenarios), replayed with real input by web_scenarios.py on TABLE-SITE: the
window's behaviour, which every program shares. Then what is the page's own: its start, its
list's button and scrolling, the browser's own undo, the clipboard's plumbing, the drawings
at each scale, the accessibility tree (Chromium's, read through the DevTools protocol), the
error box (also at the start), the layout at a phone's width, at every zoom and text size and
on touch screens, a start that cannot be, updates and the service worker's storage, working
offline. Keys, clicks and taps go through chromedriver or the protocol, as the protocol's
trusted input events.

Prints one PASS/FAIL/SKIP line per case, the number of table cases run and skipped, and then
"N passed, M failed"; exits 1 on a failure.
Runs under Debian's /usr/bin/python3 (python3-selenium).
"""

import argparse
import functools
import hashlib
import json
import http.server
import os
import re
import shutil
import socketserver
import subprocess
import tempfile
import sys
import threading
import time
import traceback
from io import BytesIO

from PIL import Image

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "scripts"))
# Every limit of a wait below is a number of seconds times the tests' time factor.
from time_scale import scaled  # noqa: E402

import web_scenarios  # noqa: E402

BOLT_LABELS = ("ボルト頭直径 Ｄ", "ボルト頭高さ Ｈ")
NUT_LABELS = ("ナット幅 Ｄ", "ナット厚さ Ｈ")
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
SIZES = ["M3×0.5", "M4×0.7", "M5×0.8", "M6×1.0", "M8×1.25", "M10×1.5", "M12×1.75", "M14×2.0",
         "M16×2.0", "M20×2.5", "M24×3.0", "M30×3.5", "M36×4.0", "M42×4.5", "M48×5.0", "M56×5.5",
         "M64×6.0"]


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class QuietServer(socketserver.ThreadingTCPServer):
    """Says nothing of a connection the browser dropped (a page left while it loaded)."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class HoldingHandler(QuietHandler):
    """Holds back the answer for one file until an event is set (a module that takes long to
    come), gives files another type than their own, and counts the requests for each path."""
    held = None  # (file name, threading.Event)
    types = {}  # file name: the Content-Type to send instead
    requests = None  # path: how many times it was asked for

    def do_GET(self):
        path = self.path.split("?")[0]
        if self.requests is not None:
            self.requests[path] = self.requests.get(path, 0) + 1
        if self.held and path.endswith("/" + self.held[0]):
            self.held[1].wait(scaled(60))
        super().do_GET()

    def guess_type(self, path):
        name = os.path.basename(path) or "index.html"
        if os.path.isdir(path):
            name = "index.html"
        return self.types.get(name) or super().guess_type(path)


class Server:
    """A static server of one folder on a free port of 127.0.0.1, in a thread; hold = (file
    name, event) keeps that file back until the event is set, types = {file name: type} sends
    those files with another type; requests counts what was asked for, by path."""

    def __init__(self, folder, hold=None, types=None):
        self.requests = {}
        handler = functools.partial(type("Handler", (HoldingHandler,), {
            "held": hold, "types": types if types is not None else {}, "requests": self.requests}), directory=folder)
        socketserver.TCPServer.allow_reuse_address = True
        self.httpd = QuietServer(("127.0.0.1", 0), handler)
        self.httpd.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_driver(width=700, height=760):
    options = webdriver.ChromeOptions()
    options.binary_location = os.environ.get("NEJI_CHROMIUM", "/usr/bin/chromium")
    options.add_argument("--headless=new")
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for arg in ("--disable-gpu", "--window-size=%d,%d" % (width, height), "--lang=ja",
                "--no-first-run", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-default-apps"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(os.environ.get("NEJI_CHROMEDRIVER", "/usr/bin/chromedriver"))
    driver = webdriver.Chrome(service=service, options=options)
    # WebDriver's own limits for a page's load and an asynchronous script (300 s and 30 s).
    driver.set_page_load_timeout(scaled(300))
    driver.set_script_timeout(scaled(30))
    return driver


class Page:
    """The page in one browser, with the helpers the cases use."""

    def __init__(self, driver, url):
        self.d = driver
        self.url = url

    def cdp(self, command, params=None):
        return self.d.execute_cdp_cmd(command, params or {})

    def open(self, url=None, viewport=None, ratio=1):
        if viewport or ratio != 1:
            w, h = viewport or (700, 700)
            self.cdp("Emulation.setDeviceMetricsOverride",
                     {"width": w, "height": h, "deviceScaleFactor": ratio, "mobile": False})
        else:
            self.cdp("Emulation.clearDeviceMetricsOverride")
        self.d.get_log("browser")  # what earlier pages logged
        self.d.get(url or self.url)
        self.wait(lambda: self.js("return !!document.getElementById('neji-cboxTapSize')"), "the form")

    def js(self, script, *args):
        return self.d.execute_script(script, *args)

    def wait(self, condition, what, timeout=10):
        end = time.time() + scaled(timeout)
        while time.time() < end:
            try:
                if condition():
                    return
            except Exception:  # the page is still loading
                pass
            time.sleep(0.05)
        raise AssertionError("timed out waiting for " + what)

    def el(self, name):
        return self.d.find_element(By.ID, "neji-" + name)

    def keys(self, *keys):
        ActionChains(self.d).send_keys(*keys).perform()

    def chord(self, modifier, key):
        ActionChains(self.d).key_down(modifier).send_keys(key).key_up(modifier).perform()

    def state(self):
        return self.js("""
            const v = (id) => document.getElementById('neji-' + id);
            const box = v('cboxTapSize');
            const label = (id) => document.querySelector('label[for="neji-' + id + '"]').textContent;
            const imgs = document.querySelectorAll('img');
            return {
              text: box.value, start: box.selectionStart, end: box.selectionEnd,
              expanded: box.getAttribute('aria-expanded'),
              listHidden: document.getElementById('neji-cboxTapSize-list').hidden,
              m: v('leditM').value, d: v('leditD').value, h: v('leditH').value,
              labels: [label('leditD'), label('leditH')],
              bolt: v('rbtnBolt').checked, nut: v('rbtnNut').checked,
              images: Array.from(imgs).map((i) => !i.hidden),
              focus: document.activeElement ? document.activeElement.id : null,
            };""")

    def expect(self, **want):
        s = self.state()
        for key, value in want.items():
            got = s[key]
            if isinstance(value, tuple):
                got = tuple(got)
            assert got == value, "%s is %r, expected %r (state %r)" % (key, got, value, s)
        return s

    def focus_box_by_tab(self):
        """From the start (focus on ボルト): Tab to the size box, which selects its text."""
        self.keys(Keys.TAB)
        self.expect(focus="neji-cboxTapSize")

    def paste(self, text):
        origin = self.url.rstrip("/")
        self.cdp("Browser.grantPermissions",
                 {"origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        result = self.d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done('ok'), (e) => done(String(e)));", text)
        assert result == "ok", "the clipboard could not be written: " + result
        self.chord(Keys.CONTROL, "v")

    def ax_nodes(self):
        nodes = self.cdp("Accessibility.getFullAXTree")["nodes"]
        out = []
        for n in nodes:
            if n.get("ignored"):
                continue
            role = n.get("role", {}).get("value", "")
            name = n.get("name", {}).get("value", "")
            props = {p["name"]: p.get("value", {}).get("value") for p in n.get("properties", [])}
            out.append({"id": n["nodeId"], "role": role, "name": name, "props": props,
                        "parent": n.get("parentId"), "children": n.get("childIds", [])})
        return out

    def screenshot(self, folder, name):
        if folder:
            self.d.save_screenshot(os.path.join(folder, name))


# ---- the cases


def case_start(p):
    """Title, the activation's drawing and labels, focus on ボルト, empty edits."""
    assert p.d.title == "ネジ規格", p.d.title
    p.expect(focus="neji-rbtnBolt", text="-ネジ呼び寸法", m="", d="", h="", labels=BOLT_LABELS,
             bolt=True, nut=False, images=(True, False), expanded="false")


def case_paste_without_memory(p):
    """A pasted text the program has no memory for comes as no text, not over its memory."""
    p.focus_box_by_tab()
    p.paste("M16")
    p.expect(text="M16", m="16", d="24", h="16")
    # Every allocation of 100 KB or more fails while the 120 KB text is pasted.
    p.js("window.nejiMalloc = window._malloc; window._malloc = (n) => n >= 100000 ? 0 : window.nejiMalloc(n);")
    try:
        p.paste("M20" + "x" * 60000)
    finally:
        p.js("window._malloc = window.nejiMalloc;")
    p.chord(Keys.CONTROL, "a")
    p.keys("M", "8")
    p.expect(text="M8×1.25", m="8", d="13", h="8")
    p.el("rbtnNut").click()
    p.expect(nut=True, labels=NUT_LABELS, m="8", d="13", h="6.5")


def case_cut_clipboard(p):
    """A cut's text lands on the browser's clipboard; a cut with nothing selected leaves the
    clipboard as it was."""
    keys = web_scenarios.Driver(p)
    read = ("const done = arguments[arguments.length - 1];"
            " navigator.clipboard.readText().then(done, (e) => done('failed: ' + e));")
    keys.clip("M8")
    keys.key("Tab")
    keys.type("M30")
    keys.key("End")
    keys.key("Ctrl+X")
    held = p.d.execute_async_script(read)
    assert held == "M8", "the clipboard holds %r after a cut of nothing" % held
    p.expect(text="M30×3.5", m="30")
    keys.key("Home")
    keys.key("Shift+End")
    keys.key("Ctrl+X")
    held = p.d.execute_async_script(read)
    assert held == "M30×3.5", "the clipboard holds %r after a cut" % held
    p.expect(text="", m="30", d="45", h="30")


def case_paste_event_left_uncancelled(p):
    """A paste into the size box leaves the paste event itself to the browser (nothing tells a
    visitor that pasting is forbidden); what it inserts is still the program's, cut and
    cleaned."""
    p.js("window.nejiPastes = [];"
         " window.addEventListener('paste', (e) => window.nejiPastes.push(e.defaultPrevented));")
    keys = web_scenarios.Driver(p)
    keys.key("Tab")
    keys.clip("M24\nM30")
    keys.key("Ctrl+V")
    p.expect(text="M24", m="24", d="36", h="24")
    pastes = p.js("return window.nejiPastes")
    assert pastes == [False], "the paste events were cancelled: %r" % pastes


def case_open_list_ends(p):
    """The page's own list: End and Home highlight its ends and scroll them into view; opened
    again, the list shows the chosen entry."""
    in_view = ("const l = document.getElementById('neji-cboxTapSize-list');"
               " const o = document.getElementById(arguments[0]);"
               " return o.offsetTop >= l.scrollTop && o.offsetTop + o.offsetHeight <= l.scrollTop + l.clientHeight;")
    p.focus_box_by_tab()
    p.chord(Keys.ALT, Keys.ARROW_DOWN)
    p.keys(Keys.END)
    p.expect(text="M64×6.0", m="64", d="96", h="64", expanded="true")
    assert p.el("cboxTapSize").get_attribute("aria-activedescendant") == "neji-cboxTapSize-list-16"
    assert p.js(in_view, "neji-cboxTapSize-list-16"), "the highlighted last entry is out of view"
    p.keys(Keys.ENTER)
    p.expect(expanded="false", listHidden=True)
    p.keys(Keys.F4)
    assert p.js(in_view, "neji-cboxTapSize-list-16"), "the list opens away from the chosen entry"
    p.keys(Keys.HOME)
    p.expect(text="M3×0.5", m="3", d="5.5", h="3")
    assert p.js(in_view, "neji-cboxTapSize-list-0"), "the highlighted first entry is out of view"


def case_wheel_scrolls_page(p):
    """The wheel over the focused size box scrolls the page and leaves the size alone."""
    p.open(viewport=(500, 520))
    p.focus_box_by_tab()
    x, y = p.js("const r = document.getElementById('neji-cboxTapSize').getBoundingClientRect();"
                " return [r.left + r.width / 2, r.top + r.height / 2];")
    p.cdp("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
    p.cdp("Input.dispatchMouseEvent", {"type": "mouseWheel", "x": x, "y": y, "deltaX": 0, "deltaY": 100})
    p.wait(lambda: p.js("return window.scrollY") > 0, "the page to scroll")
    p.expect(text="-ネジ呼び寸法", m="", d="", h="", focus="neji-cboxTapSize")


def case_list_click(p):
    """The button opens the list; a click on an entry chooses it and closes the list."""
    p.el("cboxTapSize").find_element(By.XPATH, "following-sibling::button").click()
    p.expect(expanded="true", focus="neji-cboxTapSize")
    rows = p.js("return document.getElementById('neji-cboxTapSize-list').clientHeight /"
                " document.getElementById('neji-cboxTapSize-list-0').offsetHeight")
    assert 7.8 <= rows <= 8.3, "the list shows %.2f rows" % rows
    option = p.d.find_element(By.ID, "neji-cboxTapSize-list-9")
    p.js("arguments[0].scrollIntoView({block: 'nearest'})", option)
    option.click()
    p.expect(text="M20×2.5", m="20", d="30", h="20", expanded="false")


def history_input(kind):
    """The browser's own undo or redo (its edit menu) as the beforeinput it sends."""
    def press(p):
        prevented = p.js("""
            const e = new InputEvent('beforeinput', {inputType: arguments[0], bubbles: true, cancelable: true});
            document.getElementById('neji-cboxTapSize').dispatchEvent(e);
            return e.defaultPrevented;""", kind)
        assert prevented, kind + " was left to the browser"
    return press


# The Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z keys are rows of the scenario table.
UNDO_GESTURES = [
    ("historyUndo, historyRedo", history_input("historyUndo"), history_input("historyRedo")),
]


def case_undo(p):
    """The browser's own undo and redo walk the box's history: text, selection, and M, D and H
    with them."""
    edit = ("text", "start", "end")
    values = edit + ("m", "d", "h")

    for name, undo, redo in UNDO_GESTURES:
        p.open()
        p.focus_box_by_tab()
        layout_text = p.state()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
        p.chord(Keys.CONTROL, "a")
        selected = p.expect(start=0, end=7)
        p.paste("M30")
        pasted = p.expect(text="M30", m="30", d="45", h="30")
        steps = [
            ("undo gives back the text and selection the paste replaced", undo, selected, values),
            ("redo pastes again", redo, pasted, values),
            ("redo with nothing to redo", redo, pasted, values),
            ("undo again", undo, selected, values),
            # The layout's text has no row: M, D and H stay as they were.
            ("undo takes the typing back as one step", undo, layout_text, edit),
            ("undo never goes behind the layout's text", undo, layout_text, edit),
        ]
        for step, gesture, want, keys in steps:
            gesture(p)
            got = p.state()
            got, want = ({k: s[k] for k in keys} for s in (got, want))
            assert got == want, "%s, %s: %r, expected %r" % (name, step, got, want)


def case_accessibility_bolt(p):
    """Roles and names of the controls, bolt checked."""
    accessibility(p, BOLT_LABELS, "ボルトの寸法図")


def case_accessibility_nut(p):
    """Roles and names of the controls, nut checked."""
    p.el("rbtnNut").click()
    p.expect(nut=True)
    accessibility(p, NUT_LABELS, "ナットの寸法図")


def accessibility(p, labels, drawing):
    nodes = p.ax_nodes()
    by_id = {n["id"]: n for n in nodes}

    def find(role, name):
        hits = [n for n in nodes if n["role"] == role and n["name"] == name]
        assert hits, "no %s named %r in %r" % (role, name,
                                                sorted({(n["role"], n["name"]) for n in nodes if n["name"]}))
        return hits[0]

    find("region", "ネジ規格")
    group = find("radiogroup", "ボルト・ナット")
    for name in ("ボルト", "ナット"):
        radio = find("radio", name)
        assert radio["parent"] == group["id"], "%s lies outside the radio group" % name
    box = find("combobox", "ネジ呼び寸法")
    assert box["props"].get("expanded") is False, box["props"]
    assert box["props"].get("autocomplete") == "both", box["props"]
    find("textbox", "M")
    find("textbox", labels[0])
    find("textbox", labels[1])
    find("image", drawing)
    other = "ナットの寸法図" if drawing == "ボルトの寸法図" else "ボルトの寸法図"
    assert not [n for n in nodes if n["role"] == "image" and n["name"] == other], "the hidden drawing is announced"
    # The open list: a listbox of the 17 entries, the chosen one selected.
    p.el("cboxTapSize").click()
    p.keys(Keys.ARROW_DOWN)
    p.chord(Keys.ALT, Keys.ARROW_DOWN)
    nodes = p.ax_nodes()
    lists = [n for n in nodes if n["role"] == "listbox"]
    assert len(lists) == 1 and lists[0]["name"] == "ネジ呼び寸法", lists
    options = [n for n in nodes if n["role"] == "option"]
    assert [o["name"] for o in options] == SIZES, [o["name"] for o in options]
    assert [o["props"].get("selected") for o in options][:2] == [True, False], options[:2]
    del by_id


def case_error_box(p):
    """A drawing that fails the check: the error box, modal, with title, text and OK."""
    p.open(p.test_url)
    p.wait(lambda: p.js("const d = document.getElementById('neji-message'); return d && d.open"), "the error box")
    info = p.js("""const d = document.getElementById('neji-message');
        return {modal: d.matches(':modal'), title: document.getElementById('neji-message-title').textContent,
                text: document.getElementById('neji-message-text').textContent,
                focus: document.activeElement.id};""")
    assert info["modal"], info
    assert info["title"] == "Nejikikaku", info
    assert info["text"].startswith("The JPEG picture is damaged and cannot be shown (") and info["text"].endswith(")."), info
    assert info["focus"] == "neji-message-ok", info
    nodes = p.ax_nodes()
    assert [n for n in nodes if n["role"] == "dialog" and n["name"] == "Nejikikaku"], "no dialog named Nejikikaku"
    p.screenshot(p.shots, "web-error-box.png")
    p.keys(Keys.ENTER)
    p.wait(lambda: not p.js("return document.getElementById('neji-message').open"), "the box to close")
    # The form goes on working, and the focus is back where it was.
    p.expect(focus="neji-rbtnBolt", labels=BOLT_LABELS)
    p.el("rbtnNut").click()
    p.expect(nut=True, labels=NUT_LABELS)


def case_double_size(p):
    """At devicePixelRatio 2 the drawing is the double-size one, fetched there only, at layout size."""
    double_size = ("return performance.getEntriesByType('resource').map((e) => e.name.split('/').pop())"
                   ".filter((n) => n.includes('@2x')).sort()")
    p.open()
    assert p.js(double_size) == [], p.js(double_size)
    p.open(ratio=2)
    p.wait(lambda: p.js("const i = document.querySelector('img'); return i.complete && i.naturalWidth === 1120"),
           "the double-size drawing")
    size = p.js("const i = document.querySelector('img');"
                " return [i.naturalWidth, i.naturalHeight, i.getBoundingClientRect().width];")
    assert size == [1120, 820, 560], size
    assert p.js(double_size) == ["bolt@2x.jpg", "nut@2x.jpg"], p.js(double_size)
    p.screenshot(p.shots, "web-dpr2.png")
    # The page fetches from the scale where the program starts to show the double-size picture.
    for ratio, width, fetched in ((1.25, 1120, ["bolt@2x.jpg", "nut@2x.jpg"]), (1.2, 560, [])):
        p.open(viewport=(700, 700), ratio=ratio)
        p.wait(lambda: p.js("return document.querySelector('img').naturalWidth") == width,
               "the drawing of %d px at %g" % (width, ratio))
        assert p.js(double_size) == fetched, (ratio, p.js(double_size))
    p.open()
    size = p.js("const i = document.querySelector('img'); return [i.naturalWidth, i.naturalHeight];")
    p.wait(lambda: p.js("return document.querySelector('img').naturalWidth") == 560, "the 1x drawing")


def case_double_size_stalled(p):
    """A double-size drawing whose server stalls: the page starts without it, at single size."""
    server = Server(p.site)  # an origin of its own: no service worker serves the files yet
    try:
        p.cdp("Fetch.enable", {"patterns": [{"urlPattern": "*@2x.jpg"}]})  # held, never answered
        start = time.time()
        p.open(server.url, ratio=2)
        p.wait(lambda: p.js("return document.querySelector('img').naturalWidth") == 560, "the 1x drawing", timeout=20)
        assert time.time() - start < scaled(15), time.time() - start
        p.focus_box_by_tab()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
    finally:
        p.cdp("Fetch.disable")
        server.stop()
        p.open()


def case_layout_positions(p):
    """The controls stand at the layout's pixel positions (CSS px), the form at 582×633."""
    rect = p.js("""const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
        const form = document.getElementById('neji-Quorvel_Form1');
        const f = form.getBoundingClientRect();
        const at = (e) => { const b = e.getBoundingClientRect(); return [b.left - f.left, b.top - f.top, b.width, b.height]; };
        return {form: r(form), box: at(document.getElementById('neji-cboxTapSize').parentElement),
                m: at(document.getElementById('neji-leditM')), img: at(document.querySelector('img')),
                overflow: document.documentElement.scrollWidth > document.documentElement.clientWidth};""")
    assert rect["form"][2:] == [582, 633], rect
    assert rect["box"] == [8 + 24, 8 + 132, 169, 32], rect
    assert rect["m"] == [8 + 320, 8 + 28, 150, 32], rect
    assert rect["img"] == [8 + 7, 8 + 210, 560, 410], rect
    assert not rect["overflow"], rect


PHONE_VIEWPORTS = [
    # name, viewport, the drawing beside the fields (on its side) or below them (upright)
    ("upright 390×844", (390, 844), False),
    ("upright 360×740", (360, 740), False),
    ("on its side 844×390", (844, 390), True),
    ("on its side 740×360", (740, 360), True),
]


def phone_geometry(p):
    return p.js("""const r = (e) => { const b = e.getBoundingClientRect();
                                  return {left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width, height: b.height}; };
        const id = (n) => document.getElementById('neji-' + n);
        const label = (n) => document.querySelector('label[for="neji-' + n + '"]');
        const box = id('cboxTapSize');
        return {
          view: [document.documentElement.clientWidth, window.innerHeight],
          scrollWidth: document.documentElement.scrollWidth,
          bolt: r(id('rbtnBolt')), nut: r(id('rbtnNut')), boltLabel: r(id('rbtnBolt').parentElement),
          box: r(box.parentElement), button: r(box.parentElement.querySelector('button')),
          fields: ['leditM', 'leditD', 'leditH'].map((n) => r(id(n))),
          labels: ['leditM', 'leditD', 'leditH'].map((n) => r(label(n))),
          fonts: ['cboxTapSize', 'leditM', 'leditD', 'leditH'].map((n) => parseFloat(getComputedStyle(id(n)).fontSize)),
          drawing: r(document.querySelector('img:not([hidden])')),
          transform: getComputedStyle(document.getElementById('neji-Quorvel_Form1')).transform,
        };""")


def case_phone_layout(p):
    """Narrower or lower than the window: the controls flow, large enough to touch, the drawing and
    the three values on the first screen, nothing scrolled sideways; and the page still works."""
    touch(p, True)
    try:
        phone_layout(p)
    finally:
        touch(p, False)


def phone_layout(p):
    for name, viewport, beside in PHONE_VIEWPORTS:
        p.open(viewport=viewport)
        p.wait(lambda: p.js("return document.querySelector('img:not([hidden])').complete"), "the drawing")
        g = phone_geometry(p)
        width, height = g["view"]
        where = "%s: %r" % (name, g)
        assert g["transform"] == "none", "the form is scaled, " + where
        assert g["scrollWidth"] <= width, "the page scrolls sideways, " + where
        for target in ("bolt", "nut", "button"):
            assert g[target]["width"] >= 24 and g[target]["height"] >= 24, "%s is under 24 px, %s" % (target, where)
        assert g["box"]["height"] >= 44, where
        assert min(g["fonts"]) >= 16, where
        p.screenshot(p.shots, "web-phone-%dx%d.png" % viewport)
        # On the first screen: the drawing, the three values and their captions, all inside the width.
        for rect in [g["drawing"], g["box"]] + g["fields"] + g["labels"]:
            assert rect["left"] >= 0 and rect["right"] <= width and rect["top"] >= 0 and rect["bottom"] <= height, where
        # The kind and the size above M, D and H, which stand in a row.
        tops = [f["top"] for f in g["fields"]]
        assert max(tops) - min(tops) < 1, where
        assert g["fields"][0]["right"] <= g["fields"][1]["left"] and g["fields"][1]["right"] <= g["fields"][2]["left"], where
        assert g["bolt"]["bottom"] <= g["box"]["top"] + 1 and g["box"]["bottom"] <= min(l["top"] for l in g["labels"]), where
        if beside:
            assert g["drawing"]["left"] >= max(f["right"] for f in g["fields"]), "the drawing is not beside, " + where
        else:
            assert g["drawing"]["top"] >= max(f["bottom"] for f in g["fields"]), "the drawing is not below, " + where
            assert g["drawing"]["width"] >= width * 0.85, "the drawing is not at the width, " + where
        # The open list's entries are 44 px high and the list stays inside the width.
        p.el("cboxTapSize").find_element(By.XPATH, "following-sibling::button").click()
        p.expect(expanded="true")
        entries = p.js("const l = document.getElementById('neji-cboxTapSize-list').getBoundingClientRect();"
                       " const o = document.getElementById('neji-cboxTapSize-list-0').getBoundingClientRect();"
                       " return [o.height, l.left, l.right, document.documentElement.scrollWidth];")
        assert entries[0] >= 44 and entries[1] >= 0 and entries[2] <= width and entries[3] <= width, (name, entries)
        p.d.find_element(By.ID, "neji-cboxTapSize-list-5").click()
        p.expect(text="M10×1.5", m="10", d="16", h="10", expanded="false")
        p.el("rbtnNut").click()
        p.expect(nut=True, labels=NUT_LABELS, m="10", d="17", h="8")
        g = phone_geometry(p)
        for rect in [g["drawing"]] + g["fields"]:
            assert rect["bottom"] <= height and rect["right"] <= width, "the nut: " + where


def case_page_at_window_width(p):
    """Wide enough for the window: the window at its size, centred under the page's one heading,
    the version and the licence in the footer below."""
    p.open(viewport=(1280, 900))
    p.screenshot(p.shots, "web-1280x900.png")
    g = p.js("""const b = (e) => e.getBoundingClientRect();
        const form = b(document.getElementById('neji-Quorvel_Form1'));
        const h1 = [...document.querySelectorAll('h1')];
        const footer = document.querySelector('footer');
        return {form: [form.left, form.top, form.width, form.height], view: document.documentElement.clientWidth,
                h1: h1.map((h) => [h.textContent, b(h).bottom]), footer: footer ? [footer.textContent, b(footer).top] : null};""")
    assert g["form"][2:] == [582, 633], g
    assert abs(g["form"][0] - (g["view"] - 582) / 2) <= 1, "the window is not centred: %r" % g
    assert [h[0] for h in g["h1"]] == ["ネジ規格"] and g["h1"][0][1] <= g["form"][1], g
    assert g["footer"] and g["footer"][1] >= g["form"][1] + 633, g
    assert re.search(r"\b\d+\.\d+\.\d+\b", g["footer"][0]) and "MIT" in g["footer"][0], g


def case_shot_m10_nut(p):
    """The page at 1× with M10 and ナット (a screenshot for a person to look at)."""
    # A viewport larger than the form, so that the shot holds all of it.
    p.open(viewport=(700, 700))
    p.focus_box_by_tab()
    p.keys("M", "1", "0")
    p.el("rbtnNut").click()
    p.expect(m="10", d="17", h="8")
    p.wait(lambda: p.js("return [...document.querySelectorAll('img')].every((i) => i.hidden || i.complete)"),
           "the drawing")
    p.screenshot(p.shots, "web-m10-nut.png")


def case_offline(p):
    """After the first visit the page works with its server gone, also after a reload, served from
    the site's cache."""
    server = Server(p.site)
    try:
        p.open(server.url)
        p.wait(lambda: p.js("return !!navigator.serviceWorker.controller") or (p.d.refresh() or False),
               "the service worker to control the page", timeout=20)
        p.wait(lambda: p.d.execute_async_script(
            "const done = arguments[0]; caches.keys().then((k) => Promise.all(k.map((n) => caches.open(n)"
            ".then((c) => c.keys())))).then((l) => done(l.flat().length))") >= 10, "the cache")
    finally:
        server.stop()
    p.d.refresh()
    p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form offline")
    assert p.d.title == "ネジ規格", p.d.title
    p.wait(lambda: p.js("return document.querySelector('img').naturalWidth") == 560, "the drawing offline")
    p.focus_box_by_tab()
    p.keys("M", "8")
    p.expect(text="M8×1.25", m="8", d="13", h="8")


def cache_names(p):
    """The names of the origin's caches (without opening one, which would make it anew were it
    deleted meanwhile)."""
    return p.d.execute_async_script("const done = arguments[arguments.length - 1];"
                                    " caches.keys().then((k) => done(k.filter((n) => n.startsWith('neji-kikaku-'))),"
                                    " (e) => done(String(e)));")


def has_cache(p, name):
    return p.d.execute_async_script("const done = arguments[arguments.length - 1];"
                                    " caches.has(arguments[0]).then(done, () => done(false));", name)


def worker_settled(p):
    """Whether the page's registration has an active worker and none installing or waiting."""
    return p.d.execute_async_script("""const done = arguments[arguments.length - 1];
        navigator.serviceWorker.getRegistration().then((r) => done(!!(r && r.active && !r.installing && !r.waiting)),
                                                       () => done(false));""")


def cache_contents(p):
    """Every cache of the origin: {cache name: {path: SHA-256 of the bytes}}."""
    return p.d.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const hex = async (r) => Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', await r.arrayBuffer())),
                                            (b) => b.toString(16).padStart(2, '0')).join('');
        (async () => {
          const out = {};
          for (const name of await caches.keys()) {
            const cache = await caches.open(name);
            out[name] = {};
            for (const request of await cache.keys())
              out[name][new URL(request.url).pathname.slice(1)] = await hex(await cache.match(request));
          }
          return out;
        })().then(done, (e) => done(String(e)));""")


def site_digests(folder):
    """{path as the cache names it: SHA-256} of every file of a site folder."""
    out = {}
    for base, _, files in os.walk(folder):
        for f in files:
            path = os.path.relpath(os.path.join(base, f), folder).replace(os.sep, "/")
            with open(os.path.join(base, f), "rb") as data:
                out[path] = hashlib.sha256(data.read()).hexdigest()
    out[""] = out["index.html"]
    return out


def cache_name(folder):
    with open(os.path.join(folder, "sw.js"), encoding="utf-8") as f:
        return next(line.split("'")[1] for line in f if line.startswith("const CACHE = "))


def date_back(folder, seconds):
    when = time.time() - seconds
    for base, _, files in os.walk(folder):
        for f in files:
            os.utime(os.path.join(base, f), (when, when))


def site_build(folder):
    """The build a site's page says it is of."""
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        return re.search(r'<meta name="neji-build" content="([0-9a-z]+)">', f.read()).group(1)


def make_second_version(site, folder, build="0000000000000002"):
    """A copy of the site as a next build would be: another build in the page, in the module's
    script and in the module (which a page of the first version lacks), a caption of its own,
    its worker sealed again."""
    shutil.copytree(site, folder)
    old = site_build(site).encode()
    assert len(old) == len(build), old
    for name in ("index.html", "NejiKikaku.js", "NejiKikaku.wasm"):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        assert old in data, name
        data = data.replace(old, build.encode())
        if name == "index.html":
            data = data.replace("ネジ規格 1.".encode(), "ネジ規格 2.".encode())
        with open(path, "wb") as f:
            f.write(data)
    subprocess.run(["bash", os.path.join(ROOT, "scripts", "seal-web.sh"), folder], check=True)


def page_build(p):
    """Which build the page and its module came from: the build's id, or a mix."""
    return p.js("""const meta = document.querySelector('meta[name="neji-build"]').content;
        const script = window.nejiModuleBuild, module = window.nejiStart && nejiStart.moduleBuild;
        return meta === script && meta === module ? meta : 'page ' + meta + ', script ' + script + ', module ' + module;""")


UPDATES = [
    # name, types the server sends instead (file name: type), the storage the browser allows
    ("as it should be", {}, None),
    ("the new page sent as text/plain", {"index.html": "text/plain"}, None),
    # Where the browser allows room for one version only, the new one comes from the network (the
    # old cache goes once its page has gone; the browser gives its room back only later).
    ("room for one version only (1.1 MB)", {}, 1100000),
]


def case_update(p):
    """A new version on the server reaches a returning user by the second load, whole, even
    where the browser's HTTP cache holds the old files, where the server sends the page with a
    wrong type, and where the browser has room for one version only; only the files that changed
    are downloaded (where there is room for both); then only its bytes are kept, each with its
    type, offline too."""
    for name, types, quota in UPDATES:
        update(p, name, types, quota)


def update(p, name, types, quota):
    work = tempfile.mkdtemp(prefix="neji-update-")
    served = os.path.join(work, "site")
    v2 = os.path.join(work, "v2")
    make_second_version(p.site, v2)
    shutil.copytree(p.site, served)
    # Files dated a month back: the browser takes its HTTP cache's copies as fresh for days.
    date_back(served, 30 * 86400)
    sent_as = {}
    server = Server(served, types=sent_as)
    if quota:
        p.cdp("Storage.overrideQuotaForOrigin", {"origin": server.url.rstrip("/"), "quotaSize": quota})
    try:
        p.open(server.url)
        p.wait(lambda: p.js("return !!navigator.serviceWorker.controller") or (p.d.refresh() or False),
               "the service worker to control the page", timeout=20)
        v1_cache = cache_name(p.site)
        p.wait(lambda: cache_names(p) == [v1_cache], "the first version's cache")
        v1, v2_build = site_build(p.site), site_build(v2)
        assert page_build(p) == v1, (name, page_build(p))

        # The second version replaces the first on the server, its files a minute old.
        shutil.rmtree(served)
        shutil.copytree(v2, served)
        date_back(served, 60)
        sent_as.update(types)
        server.requests.clear()
        v2_cache = cache_name(v2)
        assert v2_cache != v1_cache
        loads = []
        # The first load still comes from the first version's cache, which stays while that page
        # is open (without room for both, the new version waits without a cache of its own); the
        # second is the new version, and the old cache goes.
        for cached in ([v1_cache] if quota else [v1_cache, v2_cache], [v2_cache]):
            p.d.refresh()
            p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form")
            loads.append(page_build(p))
            # (Without room, the new worker notes what the browser allows: then it is active.)
            p.wait(lambda: sorted(cache_names(p)) == sorted(cached) and worker_settled(p) and
                   (not quota or has_cache(p, v2_cache.replace("neji-kikaku-", "neji-storage-limit-"))),
                   "%s: the caches %r, the new worker active" % (name, cached), timeout=45)
        assert loads[-1] == v2_build and all(b in (v1, v2_build) for b in loads), "%s: the loads showed %r" % (name, loads)

        want = {path: digest for path, digest in site_digests(v2).items() if "@2x" not in path and path != "sw.js"}
        if quota:
            no_download_each_visit(p, server, name)
            p.focus_box_by_tab()
            p.keys("M", "8")
            p.expect(text="M8×1.25", m="8", d="13", h="8")
            return
        p.wait(lambda: cache_contents(p).get(v2_cache) == want, "%s: the second version's files" % name)
        kept_types = cache_types(p, v2_cache)
        assert kept_types[""] == kept_types["index.html"] == "text/html; charset=utf-8", (name, kept_types)
        assert kept_types["NejiKikaku.wasm"] == "application/wasm", (name, kept_types)
        if not quota:
            v1_digests = site_digests(p.site)
            unchanged = {"/" + path for path, digest in want.items() if v1_digests.get(path) == digest}
            fetched = set(server.requests) & unchanged
            assert not fetched, "%s: files that did not change were downloaded again: %r" % (name, sorted(fetched))
    finally:
        server.stop()
        if quota:
            shutil.rmtree(work, ignore_errors=True)
    try:
        p.d.refresh()
        p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form offline")
        assert page_build(p) == v2_build and p.js("return document.contentType") == "text/html", (name, page_build(p))
        p.focus_box_by_tab()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def no_download_each_visit(p, server, name):
    """Two more visits: each asks the server for no file more than once (the page's own loads),
    and the page works."""
    for _ in range(2):
        server.requests.clear()
        p.d.refresh()
        p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form")
        p.wait(lambda: worker_settled(p), "the worker")
        time.sleep(1)  # what the worker would fetch after the page's start
        twice = {path: n for path, n in server.requests.items() if n > 1}
        assert not twice, "%s: asked for more than once in a visit: %r" % (name, twice)


def case_small_quota(p):
    """Where the browser allows the site too little room for its files (200 kB), the worker
    installs without a cache, the page works from the network, and no visit downloads the site
    again for an install that cannot end."""
    server = Server(p.site)
    try:
        p.cdp("Storage.overrideQuotaForOrigin", {"origin": server.url.rstrip("/"), "quotaSize": 200000})
        p.open(server.url)
        p.wait(lambda: worker_settled(p), "the worker", timeout=20)
        no_download_each_visit(p, server, "200 kB")
        assert not any(cache_contents(p).get(n) for n in cache_names(p)), cache_contents(p)
        p.focus_box_by_tab()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
    finally:
        server.stop()


def case_cleared_cache(p):
    """The site's cache cleared alone (the browser's storage settings): the next visit fills it
    again, and the page works offline after it."""
    server = Server(p.site)
    want = {path: d for path, d in site_digests(p.site).items() if "@2x" not in path and path != "sw.js"}
    try:
        p.open(server.url)
        p.wait(lambda: worker_settled(p) and cache_contents(p).get(cache_name(p.site)) == want, "the cache", timeout=20)
        p.d.execute_async_script("const done = arguments[arguments.length - 1];"
                                 " caches.keys().then((k) => Promise.all(k.map((n) => caches.delete(n)))).then(done);")
        assert cache_names(p) == []
        p.d.refresh()
        p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form")
        p.wait(lambda: cache_contents(p).get(cache_name(p.site)) == want, "the cache filled again", timeout=20)
    finally:
        server.stop()
    p.d.refresh()
    p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form offline")
    p.focus_box_by_tab()
    p.keys("M", "8")
    p.expect(text="M8×1.25", m="8", d="13", h="8")


def cache_types(p, name):
    """{path: Content-Type} of what a cache holds."""
    return p.d.execute_async_script("""const done = arguments[arguments.length - 1];
        caches.open(arguments[0]).then(async (cache) => {
          const out = {};
          for (const request of await cache.keys())
            out[new URL(request.url).pathname.slice(1)] = (await cache.match(request)).headers.get('Content-Type');
          return out;
        }).then(done, (e) => done(String(e)));""", name)


def case_offline_double_size(p):
    """A screen that shows the double-size drawing has it offline too; one that does not, never fetches it."""
    server = Server(p.site)
    try:
        p.open(server.url, ratio=2)
        p.wait(lambda: p.js("return !!navigator.serviceWorker.controller") or (p.d.refresh() or False),
               "the service worker to control the page", timeout=20)
        p.wait(lambda: any("@2x" in path for c in cache_contents(p).values() for path in c),
               "the double-size drawings in the cache")
    finally:
        server.stop()
    p.d.refresh()
    p.wait(lambda: p.js("return document.querySelector('img').naturalWidth") == 1120, "the double-size drawing offline")
    cached = sorted(path for c in cache_contents(p).values() for path in c if "@2x" in path)
    assert cached == ["bolt@2x.jpg", "nut@2x.jpg"], cached
    p.open()


# ---- the user's colours

SCHEMES = {
    "light": [{"name": "prefers-color-scheme", "value": "light"}],
    "dark": [{"name": "prefers-color-scheme", "value": "dark"}],
    "forced": [{"name": "forced-colors", "value": "active"}],
}


def use_scheme(p, scheme):
    p.cdp("Emulation.setEmulatedMedia", {"features": SCHEMES[scheme] if scheme else []})


def luminance(rgb):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def css_rgb(text):
    """'rgb(1, 2, 3)' or 'rgba(1, 2, 3, 1)' as (1, 2, 3)."""
    return tuple(int(float(v)) for v in text[text.index("(") + 1:-1].split(",")[:3])


def screen(p):
    return Image.open(BytesIO(p.d.get_screenshot_as_png())).convert("RGB")


def colours(p):
    """The computed colours that carry text: the face and its captions, the fields and their text."""
    return p.js("""const c = (e, prop) => getComputedStyle(e)[prop];
        const box = document.getElementById('neji-cboxTapSize').parentElement;
        const edit = document.getElementById('neji-leditM');
        const caption = document.querySelector('label[for="neji-leditD"]');
        const form = document.getElementById('neji-Quorvel_Form1');
        return {face: c(form, 'backgroundColor'), caption: c(caption, 'color'),
                field: c(edit, 'backgroundColor'), fieldText: c(edit, 'color'),
                box: c(box, 'backgroundColor'), boxText: c(document.getElementById('neji-cboxTapSize'), 'color'),
                body: c(document.body, 'backgroundColor')};""")


def case_colour_schemes(p):
    """Light and dark schemes: the page follows the user's, its texts readable, the drawing black on white."""
    try:
        for scheme, dark in (("light", False), ("dark", True)):
            use_scheme(p, scheme)
            p.open(viewport=(700, 700))
            got = {k: css_rgb(v) for k, v in colours(p).items()}
            assert (luminance(got["face"]) < 0.1) == dark and (luminance(got["body"]) < 0.1) == dark, (scheme, got)
            for text, ground in (("caption", "face"), ("fieldText", "field"), ("boxText", "box")):
                assert contrast(got[text], got[ground]) >= 4.5, (scheme, text, got)
            p.wait(lambda: p.js("return document.querySelector('img').complete"), "the drawing")
            r = p.js("const b = document.querySelector('img:not([hidden])').getBoundingClientRect();"
                     " return [b.left, b.top, b.width, b.height];")
            image = screen(p)
            # The drawing's paper (its corners) and its lines (a dark pixel somewhere inside).
            corners = [image.getpixel((int(r[0] + dx), int(r[1] + dy))) for dx, dy in
                       ((4, 4), (r[2] - 5, 4), (4, r[3] - 5), (r[2] - 5, r[3] - 5))]
            assert all(min(c) >= 235 for c in corners), (scheme, corners)
            inside = image.crop((int(r[0]), int(r[1]), int(r[0] + r[2]), int(r[1] + r[3])))
            assert min(luminance(c) for c in inside.getdata()) < 0.05, scheme
            p.screenshot(p.shots, "web-scheme-%s.png" % scheme)
    finally:
        use_scheme(p, None)


def system_colour(p, name):
    """What the browser makes of a CSS system colour (Highlight, CanvasText ...) right now."""
    return p.js("""const probe = document.createElement('div');
        probe.style.color = arguments[0];
        document.body.append(probe);
        const value = getComputedStyle(probe).color;
        probe.remove();
        return value;""", name)


def case_forced_colours(p):
    """Forced colours: the open list's highlight, the focus ring and the edges in the system's colours."""
    use_scheme(p, "forced")
    try:
        p.open()
        p.focus_box_by_tab()
        p.keys("M", "1", "0")
        p.chord(Keys.ALT, Keys.ARROW_DOWN)
        p.expect(expanded="true", text="M10×1.5")
        system = {name: system_colour(p, name) for name in
                  ("Highlight", "HighlightText", "Canvas", "CanvasText", "Field", "FieldText")}
        assert system["Highlight"] != system["Field"], system
        got = p.js("""const s = (e) => getComputedStyle(e);
            const options = [...document.querySelectorAll('[role="option"]')];
            const chosen = document.getElementById('neji-cboxTapSize-list-5');
            const box = document.getElementById('neji-cboxTapSize').parentElement;
            const edit = document.getElementById('neji-leditM');
            return {chosen: [s(chosen).backgroundColor, s(chosen).color],
                    others: [...new Set(options.filter((o) => o !== chosen).map((o) => s(o).backgroundColor))],
                    ring: [s(box).outlineStyle, s(box).outlineColor, parseFloat(s(box).outlineWidth)],
                    edges: [s(box).borderTopColor, s(edit).borderTopColor]};""")
        assert got["chosen"] == [system["Highlight"], system["HighlightText"]], (got, system)
        assert system["Highlight"] not in got["others"], (got, system)
        assert got["ring"] == ["solid", system["Highlight"], 2], (got, system)
        assert all(e == system["CanvasText"] for e in got["edges"]), (got, system)
        p.screenshot(p.shots, "web-forced-colours.png")
    finally:
        use_scheme(p, None)


def case_focus_indicator(p):
    """The keyboard focus on every control, the checked radio button too: a change of at least
    twice its perimeter in pixels, each of 3:1 or more against the same pixel unfocused."""
    def rect(element_id):
        return p.js("""let e = document.getElementById(arguments[0]);
            if (e.getAttribute('role') === 'combobox') e = e.parentElement;
            const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height];""", element_id)

    def changed(focused, unfocused, r):
        box = (int(r[0]) - 8, int(r[1]) - 8, int(r[0] + r[2]) + 8, int(r[1] + r[3]) + 8)
        a, b = focused.crop(box).getdata(), unfocused.crop(box).getdata()
        return sum(1 for x, y in zip(a, b) if contrast(x, y) >= 3)

    try:
        for scheme in ("light", "dark"):
            use_scheme(p, scheme)
            p.open()
            p.keys(Keys.TAB)
            p.chord(Keys.SHIFT, Keys.TAB)
            # The tab order from the checked ボルト, and Tab past the last field out of the page;
            # then ナット, checked by the arrow key.
            order = ["neji-rbtnBolt", "neji-cboxTapSize", "neji-leditM", "neji-leditD", "neji-leditH"]
            shots = []
            for i, element_id in enumerate(order + [""]):
                if i:
                    p.keys(Keys.TAB)
                p.expect(focus=element_id)
                shots.append(screen(p))
            p.open()
            p.keys(Keys.TAB)
            p.chord(Keys.SHIFT, Keys.TAB)
            p.expect(focus="neji-rbtnBolt")
            p.keys(Keys.ARROW_RIGHT)
            p.expect(focus="neji-rbtnNut", nut=True)
            nut_focused = screen(p)
            p.keys(Keys.TAB)
            cases = [(e, shots[i], shots[i + 1]) for i, e in enumerate(order)]
            cases.append(("neji-rbtnNut (checked)", nut_focused, screen(p)))
            for name, focused, unfocused in cases:
                r = rect(name.split()[0])
                need = 2 * 2 * (r[2] + r[3])
                got = changed(focused, unfocused, r)
                assert got >= need, "%s, %s: %d pixels of 3:1 change, %d needed" % (scheme, name, got, need)
    finally:
        use_scheme(p, None)


def list_view(p):
    """The open list: its scroll position, the entries in view, the highlighted ones."""
    return p.js("""const list = document.getElementById('neji-cboxTapSize-list');
        const options = [...list.querySelectorAll('[role="option"]')];
        const top = list.scrollTop, bottom = top + list.clientHeight;
        return {scroll: top, hidden: list.hidden,
                visible: options.filter((o) => o.offsetTop >= top && o.offsetTop + o.offsetHeight <= bottom + 1)
                                .map((o) => +o.dataset.option),
                highlighted: options.filter((o) => o.hasAttribute('data-highlight')).map((o) => +o.dataset.option),
                active: document.getElementById('neji-cboxTapSize').getAttribute('aria-activedescendant')};""")


def scroll_list_to_end(p):
    p.js("const l = document.getElementById('neji-cboxTapSize-list'); l.scrollTop = l.scrollHeight;")


LIST_OPENINGS = [
    # name, the keys (or steps) before the list opens again, the entry it must show highlighted
    ("after the last entry was chosen", [Keys.F4, Keys.END, Keys.ENTER, Keys.F4], 16),
    ("nothing chosen after the last entry", [Keys.F4, Keys.END, Keys.ENTER, "ctrl+a", "x", Keys.F4], None),
    ("M8 typed, the list scrolled to its end and closed", ["M", "8", Keys.F4, scroll_list_to_end, Keys.ESCAPE, Keys.F4], 4),
    ("the first entry, the list scrolled away", [Keys.F4, Keys.HOME, scroll_list_to_end, Keys.ENTER, Keys.F4], 0),
]


def case_list_opens_at_choice(p):
    """The list opens scrolled to the chosen entry, highlighted, or at its top when none is chosen."""
    for name, steps, chosen in LIST_OPENINGS:
        p.open()
        p.focus_box_by_tab()
        for step in steps:
            if callable(step):
                step(p)
            elif step == "ctrl+a":
                p.chord(Keys.CONTROL, "a")
            else:
                p.keys(step)
        p.expect(expanded="true")
        v = list_view(p)
        if chosen is None:
            assert v["scroll"] == 0 and v["highlighted"] == [] and v["active"] is None, (name, v)
        else:
            want = "neji-cboxTapSize-list-%d" % chosen
            assert chosen in v["visible"] and v["highlighted"] == [chosen] and v["active"] == want, (name, v)


def case_list_button_accessible(p):
    """The list button: out of the tab order, in the accessibility tree as a button named as the
    box, telling whether the list is open."""
    def button():
        hits = [n for n in p.ax_nodes() if n["role"] == "button" and n["name"] == "ネジ呼び寸法"]
        assert len(hits) == 1, [(n["role"], n["name"]) for n in p.ax_nodes() if n["name"]]
        return hits[0]
    assert button()["props"].get("expanded") is False, button()
    assert p.js("return document.getElementById('neji-cboxTapSize').parentElement.querySelector('button').tabIndex") == -1
    p.focus_box_by_tab()
    p.keys(Keys.F4)
    p.expect(expanded="true")
    assert button()["props"].get("expanded") is True, button()
    # A screen reader's press on the button (a click on the element) toggles the list as well.
    p.js("document.getElementById('neji-cboxTapSize').parentElement.querySelector('button').click()")
    p.expect(expanded="false", listHidden=True)


def case_manifest_and_icons(p):
    """The app's manifest: id, description, 192 and 512 px icons, a maskable one whose drawing
    stays inside the safe zone; the page's description."""
    with open(os.path.join(p.site, "manifest.webmanifest"), encoding="utf-8") as f:
        manifest = json.load(f)
    assert manifest.get("id") and manifest.get("description"), manifest
    icons = manifest["icons"]
    for icon in icons:
        path = os.path.join(p.site, icon["src"])
        assert os.path.isfile(path), icon
        if icon["type"] == "image/png":
            w, h = Image.open(path).size
            assert icon["sizes"] == "%dx%d" % (w, h), (icon, w, h)
    plain = {i["sizes"] for i in icons if i.get("purpose", "any") == "any"}
    assert {"192x192", "512x512"} <= plain, plain
    maskable = [i for i in icons if i.get("purpose") == "maskable"]
    assert {i["sizes"] for i in maskable} >= {"192x192", "512x512"}, maskable
    for icon in maskable:
        image = Image.open(os.path.join(p.site, icon["src"])).convert("RGBA")
        w, h = image.size
        ground = image.getpixel((0, 0))
        assert ground[3] == 255, "a maskable icon must be opaque to its edges: %r" % (ground,)
        drawn = [(x, y) for y in range(h) for x in range(w)
                 if max(abs(a - b) for a, b in zip(image.getpixel((x, y)), ground)) > 8]
        assert len(drawn) > w * h // 20, "the maskable icon holds almost nothing"
        radius = 0.4 * w
        outside = [xy for xy in drawn if (xy[0] + 0.5 - w / 2) ** 2 + (xy[1] + 0.5 - h / 2) ** 2 > radius ** 2]
        assert not outside, "%s: %d pixels of the drawing outside the safe zone, e.g. %r" % (icon["src"], len(outside), outside[:3])
    description = p.js("const m = document.querySelector('meta[name=\"description\"]'); return m ? m.content : '';")
    assert len(description) >= 20, description


FIRST_FRAME = """
    const app = document.getElementById('neji-app');
    const rect = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
    const fields = [...app.querySelectorAll('input:not([type="radio"])')];
    const radios = [...app.querySelectorAll('input[type="radio"]')];
    const image = app.querySelector('img:not([hidden])');
    return {
      busy: app.inert && app.getAttribute('aria-busy') === 'true',
      programThere: !!document.getElementById('neji-cboxTapSize'),
      texts: fields.map((f) => f.value), checked: radios.map((r) => r.checked),
      captions: [...app.querySelectorAll('label')].map((l) => l.textContent.trim()).filter(Boolean),
      group: app.querySelector('[role="radiogroup"]').textContent,
      drawing: image ? [image.complete, image.naturalWidth, image.alt] : null,
      rects: fields.concat(radios, [image]).map(rect),
      focus: document.activeElement === document.body ? 'body' : document.activeElement.id,
      counts: [fields.length, radios.length, app.querySelectorAll('img').length, document.querySelectorAll('[data-neji]').length],
      busyWord: (() => { const s = document.getElementById('neji-status');
                         return s && s.getClientRects().length ? s.textContent : null; })(),
      nudged: document.getElementById('neji-status').classList.contains('neji-nudge'),
      opacity: fields.concat(radios).map((f) => +getComputedStyle(f).opacity),
    };"""


def case_first_frame(p):
    """Before the program has come the page shows the window's first state, painted from the page
    itself and taking no input, and says so (faded, 読み込み中, which stands out at a tap or a key);
    the program then takes those elements over where they stand, and nothing clicked or typed
    before it came is applied."""
    released = threading.Event()
    server = Server(p.site, hold=("NejiKikaku.wasm", released))
    try:
        p.d.get(server.url)
        p.wait(lambda: (p.js(FIRST_FRAME)["drawing"] or [False])[0], "the first frame's drawing")
        before = p.js(FIRST_FRAME)
        assert before["busy"] and not before["programThere"], before
        assert before["texts"] == ["-ネジ呼び寸法", "", "", ""] and before["checked"] == [True, False], before
        assert before["captions"] == ["ボルト", "ナット", "M"] + list(BOLT_LABELS), before
        assert before["group"] == "ボルト・ナット", before
        assert before["drawing"] == [True, 560, "ボルトの寸法図"], before
        # Input before the program is there: a click on ナット, a click into the size box, keys.
        radio = p.d.find_elements(By.CSS_SELECTOR, "#neji-app input[type=radio]")[1]
        box = p.d.find_elements(By.CSS_SELECTOR, "#neji-app input:not([type=radio])")[0]
        ActionChains(p.d).move_to_element(radio).click().move_to_element(box).click().perform()
        p.keys("M", "1", Keys.TAB, "x")
        early = p.js(FIRST_FRAME)
        assert early["texts"] == before["texts"] and early["checked"] == before["checked"], early
        assert early["focus"] == "body", early
        # Refused where it shows: the form faded, 読み込み中 over it, standing out for the input.
        assert before["busyWord"] == "読み込み中…" and early["busyWord"] == "読み込み中…", early
        assert early["nudged"] and max(early["opacity"]) < 1, early
        released.set()
        p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the program")
        after = p.js(FIRST_FRAME)
        assert not after["busy"] and after["busyWord"] is None and min(after["opacity"]) == 1, after
        assert after["counts"] == [4, 2, 2, 0], "elements made anew or left over: %r" % after["counts"]
        for was, now in zip(before["rects"], after["rects"]):
            assert all(abs(a - b) < 0.5 for a, b in zip(was, now)), "moved at the takeover: %r → %r" % (was, now)
        p.expect(focus="neji-rbtnBolt", text="-ネジ呼び寸法", m="", d="", h="", bolt=True, nut=False,
                 labels=BOLT_LABELS, images=(True, False))
        p.focus_box_by_tab()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
        p.el("rbtnNut").click()
        p.expect(nut=True, labels=NUT_LABELS, images=(False, True), h="6.5")
    finally:
        released.set()
        server.stop()


def case_no_third_party_requests(p):
    """Every request of the page goes to its own server; nothing is blocked by its policy."""
    entries = p.js("return performance.getEntriesByType('resource').map((e) => e.name)"
                   ".concat([location.href])")
    foreign = [e for e in entries if not (e.startswith(p.url) or e.startswith("data:"))]
    assert not foreign, foreign
    logs = [e["message"] for e in p.d.get_log("browser")]
    bad = [m for m in logs if "Content Security Policy" in m or "Refused" in m or "error" in m.lower()]
    assert not bad, bad


# ---- the start: before the program is there, and when it cannot start

def notice(p):
    """The page's notice when the program cannot start, and what is left of the form."""
    return p.js("""const n = [...document.querySelectorAll('[role="alert"]')].find((e) => e.offsetParent !== null);
        const app = document.getElementById('neji-app');
        const shown = (e) => !!e && e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
        return {text: n ? n.textContent : null, lang: n ? n.closest('[lang]').lang : null,
                button: n ? [...n.querySelectorAll('button')].map((b) => b.textContent) : [],
                formShown: shown(app) && [...app.querySelectorAll('input')].some(shown),
                busyShown: shown(document.getElementById('neji-status'))};""")


def fresh_copy(site, change=None):
    """A copy of the site in a folder of its own (to serve from a new origin), changed by change(folder)."""
    folder = os.path.join(tempfile.mkdtemp(prefix="neji-site-"), "site")
    shutil.copytree(site, folder)
    if change:
        change(folder)
    return folder


def cut_module(folder):
    """The module as a half-finished upload leaves it: its first 200,000 bytes."""
    path = os.path.join(folder, "NejiKikaku.wasm")
    with open(path, "rb") as f:
        data = f.read()
    with open(path, "wb") as f:
        f.write(data[:200000])


# The page's limit for a start, in the page's own timer; a case shortens it to this.
SLOW_START_MS = 20000
SHORT_START = ("(() => { const wait = window.setTimeout; window.setTimeout = (f, ms, ...a) =>"
               " wait(f, ms === %d ? 300 : ms, ...a); })();" % SLOW_START_MS)

CANNOT_START = [
    # name, how (JavaScript off, URLs blocked, a changed copy, a script run first), what the notice says
    ("JavaScript off", {"no_script": True}, "JavaScript が必要です"),
    ("the program's script blocked", {"blocked": ["*NejiKikaku.js"]}, "起動できませんでした"),
    ("the module blocked", {"blocked": ["*NejiKikaku.wasm"]}, "起動できませんでした"),
    ("the module cut short", {"change": cut_module}, "起動できませんでした"),
    ("no WebAssembly", {"first": "delete window.WebAssembly;"}, "WebAssembly に対応した"),
]


def case_cannot_start(p):
    """When the program cannot start, the page says so in Japanese, as an alert, with what to do,
    and no form is left that looks as if it would answer."""
    for name, how, says in CANNOT_START:
        folder = fresh_copy(p.site, how.get("change"))
        server = Server(folder)
        scripts = []
        try:
            if how.get("no_script"):
                p.cdp("Emulation.setScriptExecutionDisabled", {"value": True})
            if how.get("blocked"):
                p.cdp("Network.enable")
                p.cdp("Network.setBlockedURLs", {"urls": how["blocked"]})
            if how.get("first"):
                scripts.append(p.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": how["first"]})["identifier"])
            p.d.get(server.url)
            p.wait(lambda: (p.js("return document.readyState") == "complete" and notice(p)["text"]) if not how.get("no_script")
                   else True, "the notice", timeout=20)
            got = notice(p) if not how.get("no_script") else None
            if how.get("no_script"):
                # Without scripts the page can be read but not asked: the browser's accessibility tree.
                alerts = [n for n in p.ax_nodes() if n["role"] == "alert"]
                texts = " ".join(n["name"] for n in p.ax_nodes() if n["role"] in ("StaticText", "paragraph"))
                assert alerts and says in texts, "%s: %r %r" % (name, alerts, texts)
                shown = [n for n in p.ax_nodes() if n["role"] in ("radio", "combobox", "textbox")]
                assert not shown, "%s: the form is there: %r" % (name, shown)
            else:
                assert says in got["text"] and got["lang"] == "ja", (name, got)
                assert not got["formShown"] and not got["busyShown"], (name, got)
                if "WebAssembly" not in says:
                    assert got["button"] == ["再読み込み"], (name, got)
                    assert "再読み込み" in got["text"], (name, got)
            p.screenshot(p.shots, "web-cannot-start-%s.png" % re.sub(r"\W+", "-", name))
        finally:
            p.cdp("Emulation.setScriptExecutionDisabled", {"value": False})
            if how.get("blocked"):
                p.cdp("Network.setBlockedURLs", {"urls": []})
                p.cdp("Network.disable")
            for identifier in scripts:
                p.cdp("Page.removeScriptToEvaluateOnNewDocument", {"identifier": identifier})
            server.stop()
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)


def case_slow_start(p):
    """A start that takes longer than the page's limit: the page says so and offers a reload; a
    program that comes after all still takes the form over, and the notice goes."""
    released = threading.Event()
    server = Server(p.site, hold=("NejiKikaku.wasm", released))
    script = p.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": SHORT_START})["identifier"]
    try:
        p.d.get(server.url)
        p.wait(lambda: notice(p)["text"], "the notice of a slow start")
        got = notice(p)
        assert "時間がかかっています" in got["text"] and got["button"] == ["再読み込み"], got
        assert not got["formShown"], got
        released.set()
        p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the program")
        p.wait(lambda: not notice(p)["text"], "the notice to go")
        p.focus_box_by_tab()
        p.keys("M", "8")
        p.expect(text="M8×1.25", m="8", d="13", h="8")
    finally:
        released.set()
        p.cdp("Page.removeScriptToEvaluateOnNewDocument", {"identifier": script})
        server.stop()


def damage_drawing(name, how):
    """A change of a site copy: the drawing file name damaged, its compressed data cut short
    (its header whole), or its header itself broken."""
    def change(folder):
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            data = f.read()
        data = data[:len(data) // 2] + b"\xff\xd9" if how == "cut" else data[:40] + b"\0" * 200
        with open(path, "wb") as f:
            f.write(data)
    return change


BOX_WHOLE = """
    const d = document.getElementById('neji-message');
    const r = (e) => { const b = e.getBoundingClientRect(); return [b.left, b.top, b.right, b.bottom]; };
    const text = document.getElementById('neji-message-text'), ok = document.getElementById('neji-message-ok');
    const owned = [...document.querySelectorAll('[aria-owns]')].flatMap((e) => e.getAttribute('aria-owns').split(/\\s+/))
      .filter((id) => id && !document.getElementById(id));
    const app = document.getElementById('neji-app');
    return {open: d.open, modal: d.matches(':modal'), inside: [...d.querySelectorAll('input, label, img, [role]')].map((e) => e.localName),
            text: text.textContent, textRect: r(text), okRect: r(ok), boxRect: r(d),
            scrolls: d.scrollHeight > d.clientHeight + 1 || d.scrollWidth > d.clientWidth + 1,
            view: [innerWidth, innerHeight], unowned: owned, focus: document.activeElement.id,
            form: !!document.getElementById('neji-cboxTapSize'), busy: !!(app && app.inert)};"""

STARTUP_ERROR_BOXES = [
    # name, the site (the test page's program has a damaged drawing), a change, the scale,
    # whether an error box comes, whether the form works behind it
    ("the drawing damaged, at 1x", "test", None, 1, True, True),
    ("the double-size drawing cut short, at 2x", "site", damage_drawing("bolt@2x.jpg", "cut"), 2, True, True),
    ("the double-size drawing's header broken, at 2x", "site", damage_drawing("bolt@2x.jpg", "header"), 2, True, True),
    ("the double-size drawing's header broken, at 1x", "site", damage_drawing("bolt@2x.jpg", "header"), 1, False, True),
]


def case_startup_error_box(p):
    """An error while the program starts (a damaged drawing) shows the error box whole, as at any
    other time: its title, text and OK inside it, nothing of the form; the form behind works, or,
    where the program could not make it, the page says it cannot be used."""
    for name, which, change, ratio, box, works in STARTUP_ERROR_BOXES:
        folder = fresh_copy(p.test_site if which == "test" else p.site, change)
        server = Server(folder)
        try:
            p.cdp("Emulation.setDeviceMetricsOverride", {"width": 700, "height": 760, "deviceScaleFactor": ratio, "mobile": False})
            p.d.get(server.url)
            if box:
                p.wait(lambda: p.js("const d = document.getElementById('neji-message'); return d && d.open"),
                       "the error box", timeout=20)
            else:
                p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the form", timeout=20)
                time.sleep(0.5)
                assert not p.js("return !!document.getElementById('neji-message')"), name + ": an error box"
                p.focus_box_by_tab()
                p.keys("M", "8")
                p.expect(text="M8×1.25", m="8")
                continue
            g = p.js(BOX_WHOLE)
            where = "%s: %r" % (name, g)
            assert g["modal"] and g["inside"] == [] and not g["scrolls"], where
            assert g["text"].startswith(("The JPEG picture is damaged", "The picture is not a valid JPEG image")), where
            assert g["textRect"][3] <= g["okRect"][1], "the OK button over the text, " + where
            assert all(a >= b - 0.5 for a, b in zip(g["okRect"][:2], g["boxRect"][:2])) and \
                all(a <= b + 0.5 for a, b in zip(g["okRect"][2:], g["boxRect"][2:])), "OK outside the box, " + where
            assert g["boxRect"][2] <= g["view"][0] and g["boxRect"][3] <= g["view"][1], where
            assert not g["unowned"] and g["focus"] == "neji-message-ok" and not g["busy"], where
            # The accessibility tree: a dialog named by its title, every field named.
            nodes = p.ax_nodes()
            assert [n for n in nodes if n["role"] == "dialog" and n["name"] == "Nejikikaku"], name
            unnamed = [n["role"] for n in nodes if n["role"] in ("textbox", "combobox", "radio", "button") and not n["name"]]
            assert not unnamed, "%s: unnamed %r" % (name, unnamed)
            p.screenshot(p.shots, "web-startup-error-%s.png" % re.sub(r"\W+", "-", name))
            p.keys(Keys.ENTER)
            p.wait(lambda: not p.js("return document.getElementById('neji-message').open"), "the box to close")
            if works:
                assert g["form"], where
                p.expect(focus="neji-rbtnBolt", labels=BOLT_LABELS)
                p.el("rbtnNut").click()
                p.expect(nut=True, labels=NUT_LABELS)
            else:
                got = notice(p)
                assert not g["form"] and "起動できませんでした" in got["text"] and not got["formShown"], (name, got)
        finally:
            server.stop()
            shutil.rmtree(os.path.dirname(folder), ignore_errors=True)
    p.cdp("Emulation.clearDeviceMetricsOverride")


# ---- every zoom and text size

LAYOUT = """
    const r = (e) => { const b = e.getBoundingClientRect(); return {l: b.left, t: b.top, r: b.right, b: b.bottom, w: b.width, h: b.height}; };
    const id = (n) => document.getElementById('neji-' + n);
    const label = (n) => document.querySelector('label[for="neji-' + n + '"]');
    // A caption's words, each on one line: the words of its text and how many lines each takes.
    const words = (e) => {
      const out = [];
      for (const node of [...e.childNodes].concat([...e.querySelectorAll('*')].flatMap((c) => [...c.childNodes])))
        if (node.nodeType === 3) {
          let at = 0;
          for (const word of node.data.split(' ')) {
            if (word) {
              const range = document.createRange();
              range.setStart(node, at);
              range.setEnd(node, at + word.length);
              const lines = new Set([...range.getClientRects()].filter((q) => q.width > 0).map((q) => Math.round(q.top)));
              out.push([word, lines.size]);
            }
            at += word.length + 1;
          }
        }
      return out;
    };
    const captions = [...document.querySelectorAll('#neji-app label, .neji-group-caption')].filter((e) => e.textContent.trim());
    const fields = ['leditM', 'leditD', 'leditH'].map((n) => id(n));
    const box = id('cboxTapSize');
    return {
      view: [document.documentElement.clientWidth, innerHeight], scrollWidth: document.documentElement.scrollWidth,
      words: captions.flatMap(words), fields: fields.map(r), boxFrame: r(box.parentElement), boxInput: r(box),
      button: r(box.parentElement.querySelector('button')),
      // A value is readable when it fits into its field, in a font of 12 pixels or more.
      values: fields.concat([box]).map((f) => [f.value, f.scrollWidth <= f.clientWidth + 1, parseFloat(getComputedStyle(f).fontSize)]),
      radios: ['rbtnBolt', 'rbtnNut'].map((n) => r(id(n).parentElement)), group: r(document.querySelector('[role="radiogroup"]')),
      drawing: r(document.querySelector('#neji-app img:not([hidden])')), panel: r(document.querySelector('.neji-panel')),
      captionFont: parseFloat(getComputedStyle(label('leditM')).fontSize),
    };"""


def inside(a, b, slack=0.5):
    return a["l"] >= b["l"] - slack and a["t"] >= b["t"] - slack and a["r"] <= b["r"] + slack and a["b"] <= b["b"] + slack


def overlap(a, b):
    return min(a["r"], b["r"]) - max(a["l"], b["l"]) > 0.5 and min(a["b"], b["b"]) - max(a["t"], b["t"]) > 0.5


ZOOMS = [
    # name, viewport in CSS pixels, device pixels per CSS pixel, the browser's default text size
    ("200 % zoom of 1280×900", (640, 450), 2, 16),
    ("400 % zoom of 1280×900", (320, 225), 4, 16),
    ("320 CSS pixels wide", (320, 640), 1, 16),
    ("a phone on its side, 640×360", (640, 360), 2, 16),
    ("a small phone on its side, 568×320", (568, 320), 2, 16),
    ("text of 24 pixels at 1280×900", (1280, 900), 1, 24),
    ("text of 32 pixels at 1280×900", (1280, 900), 1, 32),
    ("text of 24 pixels on a phone, 390×844", (390, 844), 3, 24),
    ("text of 32 pixels on a phone, 390×844", (390, 844), 3, 32),
]


def case_zoom_and_text_size(p):
    """At 200 and 400 % zoom, 320 pixels wide, a phone on its side and a larger default text size:
    no sideways scroll, every caption on one line or wrapped between whole words, every value
    readable, every control inside its frame and none over another, the text as large as the
    browser's default asks; and the fields stand still when the kind changes."""
    try:
        for name, viewport, ratio, text in ZOOMS:
            p.cdp("Page.setFontSizes", {"fontSizes": {"standard": text, "fixed": 13}})
            p.open(viewport=viewport, ratio=ratio)
            p.focus_box_by_tab()
            p.keys("M", "6", "4")
            p.wait(lambda: p.js("return [...document.querySelectorAll('#neji-app img')].every((i) => i.hidden || i.complete)"),
                   "the drawing")
            shots = {}
            for kind in ("rbtnBolt", "rbtnNut"):
                p.el(kind).click()
                g = p.js(LAYOUT)
                where = "%s, %s: %r" % (name, kind, g)
                assert g["scrollWidth"] <= g["view"][0], "sideways scroll, " + where
                split = [w for w, lines in g["words"] if lines != 1]
                assert not split, "%s: words broken over lines %r" % (where, split)
                assert all(fits and size >= 12 for _, fits, size in g["values"]), "a value unreadable, " + where
                assert g["captionFont"] >= text * 0.99, "the text is not the browser's size, " + where
                for rect in g["radios"]:
                    assert inside(rect, g["group"]), "a kind outside its frame, " + where
                assert not overlap(*g["radios"]), "the kinds overlap, " + where
                assert inside(g["button"], g["boxFrame"]) and inside(g["boxInput"], g["boxFrame"]), where
                controls = g["fields"] + g["radios"] + [g["boxFrame"]]
                assert not any(overlap(c, g["drawing"]) for c in controls), "a control over the drawing, " + where
                assert all(inside(c, g["panel"]) for c in controls), "a control outside the window, " + where
                shots[kind] = g
                p.screenshot(p.shots, "web-zoom-%s-%s.png" % (re.sub(r"\W+", "-", name), kind[4:]))
            moved = [(a, b) for a, b in zip(shots["rbtnBolt"]["fields"] + [shots["rbtnBolt"]["boxFrame"]],
                                             shots["rbtnNut"]["fields"] + [shots["rbtnNut"]["boxFrame"]])
                     if abs(a["t"] - b["t"]) > 0.5 or abs(a["l"] - b["l"]) > 0.5]
            assert not moved, "%s: the kind switch moves the fields %r" % (name, moved)
    finally:
        p.cdp("Page.setFontSizes", {"fontSizes": {"standard": 16, "fixed": 13}})


TOUCH_SCREENS = [
    # name, viewport, whether the controls flow (the box then 44 pixels high)
    ("a phone upright, 390×844", (390, 844), True),
    ("a tablet, 768×1024", (768, 1024), False),
    ("a phone on its side, 844×390", (844, 390), True),
]


def touch(p, enabled):
    p.cdp("Emulation.setTouchEmulationEnabled", {"enabled": enabled, "maxTouchPoints": 5 if enabled else 1})


def tap(p, element_id=None, point=None):
    """A finger's tap on an element's middle (or a point), as the protocol's touch events."""
    if point is None:
        point = p.js("const b = document.getElementById(arguments[0]).getBoundingClientRect();"
                     " return [b.left + b.width / 2, b.top + b.height / 2];", element_id)
    x, y = point
    p.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    p.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def case_touch_targets(p):
    """On a touch screen, whatever its size, the targets are large: the list button 44 pixels
    wide, the list's entries 44 high, the radio buttons 24; where the controls flow, the box's
    text itself 44 high. A tap on the button opens the list without focusing the text (no
    keyboard over the list); a tap on an entry chooses it, a tap elsewhere closes the list."""
    touch(p, True)
    try:
        for name, viewport, flows in TOUCH_SCREENS:
            p.open(viewport=viewport, ratio=2)
            button_id = "neji-cboxTapSize-button"
            p.js("document.getElementById('neji-cboxTapSize').parentElement.querySelector('button').id = arguments[0]", button_id)
            g = p.js("""const s = (e) => e.getBoundingClientRect();
                const box = document.getElementById('neji-cboxTapSize');
                return {button: s(box.parentElement.querySelector('button')).width, input: s(box).height,
                        radio: s(document.getElementById('neji-rbtnBolt')).width,
                        ring: getComputedStyle(document.activeElement).outlineStyle};""")
            assert g["button"] >= 44 and g["radio"] >= 24, (name, g)
            assert not flows or g["input"] >= 44, (name, g)
            # The focus the program gives at its start shows no ring on a touch screen.
            assert g["ring"] == "none", (name, g)
            tap(p, button_id)
            p.expect(expanded="true", focus="neji-rbtnBolt")
            height = p.js("return document.getElementById('neji-cboxTapSize-list-0').getBoundingClientRect().height")
            assert height >= 44, (name, height)
            p.js("document.getElementById('neji-cboxTapSize-list-5').scrollIntoView({block: 'nearest'})")
            tap(p, "neji-cboxTapSize-list-5")
            p.expect(text="M10×1.5", m="10", d="16", h="10", expanded="false")
            tap(p, button_id)
            p.expect(expanded="true")
            tap(p, point=(5, p.js("return innerHeight") - 5))
            p.expect(expanded="false", listHidden=True, text="M10×1.5")
            p.screenshot(p.shots, "web-touch-%dx%d.png" % viewport)
    finally:
        touch(p, False)


def case_focus_ring_from_first_key(p):
    """The focus the program gives ボルト at its start shows no ring until a key is pressed; from
    then on the keyboard's focus has its ring."""
    ring = "return getComputedStyle(document.activeElement).outlineStyle"
    p.expect(focus="neji-rbtnBolt")
    assert p.js(ring) == "none", p.js(ring)
    p.keys(Keys.TAB)
    p.chord(Keys.SHIFT, Keys.TAB)
    p.expect(focus="neji-rbtnBolt")
    assert p.js(ring) == "solid", p.js(ring)


def case_theme_colours(p):
    """The browser's frame takes the page's face colour, in the light and the dark scheme."""
    metas = p.js("return [...document.querySelectorAll('meta[name=theme-color]')].map((m) => [m.media, m.content])")
    try:
        for scheme in ("light", "dark"):
            use_scheme(p, scheme)
            p.open()
            face = css_rgb(colours(p)["face"])
            chosen = [c for media, c in metas if p.js("return matchMedia(arguments[0]).matches", media)]
            assert len(chosen) == 1, (scheme, metas)
            want = tuple(int(chosen[0][i:i + 2], 16) for i in (1, 3, 5))
            assert want == face, (scheme, want, face)
    finally:
        use_scheme(p, None)


RACE_TRIES = int(os.environ.get("NEJI_RACE_TRIES", "20"))


def case_two_tabs_race(p):
    """A second tab opened while a new version's worker installs (the first tab reloaded, the
    new module still on its way): in every try each tab runs the page, script and module of one
    build, and the older page keeps its version's files after the new worker took over."""
    work = tempfile.mkdtemp(prefix="neji-race-")
    v2 = os.path.join(work, "v2")
    make_second_version(p.site, v2)
    v1_build, v2_build = site_build(p.site), site_build(v2)
    mixed, reloaded, outcomes = [], 0, set()
    first = p.d.current_window_handle
    try:
        for attempt in range(RACE_TRIES):
            served = os.path.join(work, "site-%d" % attempt)
            shutil.copytree(p.site, served)
            date_back(served, 30 * 86400)
            released = threading.Event()
            server = Server(served, hold=("NejiKikaku.wasm", released))
            released.set()  # the first version comes whole
            try:
                p.open(server.url)
                p.wait(lambda: worker_settled(p) and cache_names(p) == [cache_name(p.site)], "the first version")
                # The second version on the server; the worker's download of its module waits.
                released.clear()
                shutil.rmtree(served)
                shutil.copytree(v2, served)
                date_back(served, 60)
                p.d.refresh()
                p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the first tab")
                p.wait(lambda: p.d.execute_async_script(
                    "const done = arguments[arguments.length - 1];"
                    " navigator.serviceWorker.getRegistration().then((r) => done(!!(r && r.installing)));"),
                    "the new worker installing")
                p.d.switch_to.new_window("tab")
                # The module comes at a moment of its own in each try: before, while or after the
                # second tab loads (its navigation not waited for).
                p.js("setTimeout((url) => { location.href = url; }, 0, arguments[0])", server.url)
                time.sleep((attempt % 5) * 0.08)
                released.set()
                p.wait(lambda: p.js("return !!document.getElementById('neji-cboxTapSize')"), "the second tab", timeout=20)
                second = page_build(p)
                reloaded += p.js("return Object.keys(sessionStorage).filter((k) => k.startsWith('neji-reloaded-for-')).length")
                p.d.close()
                p.d.switch_to.window(first)
                one = page_build(p)
                p.wait(lambda: has_cache(p, cache_name(v2)), "the second version's cache")
                outcomes.add((one, second))
                for tab, build in (("first", one), ("second", second)):
                    if build not in (v1_build, v2_build):
                        mixed.append("try %d, the %s tab: %s" % (attempt, tab, build))
            finally:
                released.set()
                if p.d.current_window_handle != first:
                    p.d.close()
                    p.d.switch_to.window(first)
                server.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    assert not mixed, "%d of %d tries mixed versions: %r" % (len(mixed), RACE_TRIES, mixed)
    print("  two tabs, %d tries: 0 mixed; pages loaded again for a mix found: %d; (first, second) tab builds: %r"
          % (RACE_TRIES, reloaded, sorted(outcomes)), flush=True)


class SkipCase(Exception):
    pass


CASES = [(name[len("case_"):], fn) for name, fn in list(globals().items()) if name.startswith("case_")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("test_site")
    parser.add_argument("table_site")
    parser.add_argument("table")
    parser.add_argument("--shots", default="")
    parser.add_argument("-k", default="")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    server = Server(args.site)
    test_server = Server(args.test_site)
    table_server = Server(args.table_site)
    driver = make_driver()
    page = Page(driver, server.url)
    page.test_url = test_server.url
    page.test_site = args.test_site
    page.site = args.site
    page.shots = args.shots
    table_page = Page(driver, table_server.url)
    passed = failed = skipped = 0
    started = time.time()
    try:
        # The scenario table first: every case runs, or is skipped with its reason. A case with
        # an input method's commit runs once for each way a commit reaches a page.
        run = table_skipped = 0
        for case in web_scenarios.read_cases(args.table):
            name = "table/" + case.test_name
            if args.k and args.k not in name:
                continue
            if web_scenarios.PLATFORM in case.skip:
                table_skipped += 1
                skipped += 1
                print("SKIP: %s — %s" % (name, case.skip[web_scenarios.PLATFORM]), flush=True)
                continue
            run += 1
            commits = any(step["input"] == "commit" for step in case.steps)
            for way in web_scenarios.Driver.COMMITS if commits else web_scenarios.Driver.COMMITS[:1]:
                run_name = name + (" (commit as %s)" % way if commits else "")
                try:
                    failures = web_scenarios.run_case(case, web_scenarios.Driver(table_page, way))
                except Exception as e:
                    failures = ["%s:%d (%s): %s" % (case.file, case.line, case.name, e)]
                    traceback.print_exc()
                if failures:
                    failed += 1
                    print("FAIL: %s — %s" % (run_name, "; ".join(failures)), flush=True)
                    page.screenshot(args.shots, "FAILED-%s.png" % case.test_name)
                else:
                    passed += 1
                    differs = case.differs.get(web_scenarios.PLATFORM)
                    print("PASS: %s — %s%s" % (run_name, case.name, " (differs: %s)" % differs if differs else ""),
                          flush=True)
        print("scenario table: %d cases run, %d skipped" % (run, table_skipped), flush=True)
        for name, fn in CASES:
            if args.k and args.k not in name:
                continue
            try:
                page.open()
                fn(page)
                passed += 1
                print("PASS: %s — %s" % (name, fn.__doc__.strip().splitlines()[0]), flush=True)
            except SkipCase as e:
                skipped += 1
                print("SKIP: %s — %s" % (name, e), flush=True)
            except Exception as e:
                failed += 1
                print("FAIL: %s — %s" % (name, e), flush=True)
                if not isinstance(e, AssertionError):
                    traceback.print_exc()
                page.screenshot(args.shots, "FAILED-%s.png" % name)
    finally:
        driver.quit()
        server.stop()
        test_server.stop()
        table_server.stop()
    print("%d passed, %d failed%s (%.0f s)" % (passed, failed, ", %d skipped" % skipped if skipped else "",
                                               time.time() - started))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
