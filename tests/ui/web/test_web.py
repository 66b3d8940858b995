"""The browser program in headless Chromium, driven with real key and mouse events.

    test_web.py SITE TEST-SITE [--shots FOLDER] [-k NAME-PART]

SITE is the built site (out/web), TEST-SITE the same page with a damaged drawing
(out/web-test). Each case loads the page afresh from a local static server. First every case
of the scenario table (tests/scenarios), replayed with real input by web_scenarios.py: the
window's behaviour, which every program shares. Then what is the page's own: its start, its
list's button and scrolling, the browser's own undo, the clipboard's plumbing, the drawings
at each scale, the accessibility tree (Chromium's, read through the DevTools protocol), the
error box, the layout and a phone's width, working offline. Keys and clicks go through
chromedriver or the protocol, as the protocol's trusted input events.

Prints one PASS/FAIL/SKIP line per case, the number of table cases run and skipped, and then
"N passed, M failed"; exits 1 on a failure.
Runs under Debian's /usr/bin/python3 (python3-selenium).
"""

import argparse
import functools
import http.server
import os
import socketserver
import sys
import threading
import time
import traceback

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import scenarios
import web_scenarios

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scenarios")

BOLT_LABELS = ("ボルト頭直径 Ｄ", "ボルト頭高さ Ｈ")
NUT_LABELS = ("ナット幅 Ｄ", "ナット厚さ Ｈ")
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


class Server:
    """A static server of one folder on a free port of 127.0.0.1, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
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
    return webdriver.Chrome(service=service, options=options)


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
        end = time.time() + timeout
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


def case_scenario_reader(p):
    """The page harness's reader of the scenario table refuses what it cannot read, naming the
    line, and reads escapes and repeats, as the other harnesses' reader does."""
    refused = [
        ("step before a case", "  key Tab\n", ":1: a step before the first case"),
        ("unknown input", "case a\n  press Tab\n", ':2: an unknown input "press"'),
        ("unknown expectation", "case a\n  key Tab => colour=red\n", ':2: an unknown expectation "colour"'),
        ("open quote", 'case a\n  type "M1\n', ":2: a text without its closing quote"),
        ("platform value without a reason", "case a\n  key Tab => web:focus=none\n", "without a differs line"),
        ("skip without reason", "case a\nskip web:\n  key Tab\n", ":2: a platform note needs its reason"),
        ("unknown platform", "case a\nskip mac: no\n  key Tab\n", 'an unknown platform "mac"'),
        ("case without steps", "case a\ncase b\n  key Tab\n", ':1: the case "a" has no step'),
        ("same name twice", "case a b\n  key Tab\ncase a-b\n  key Tab\n", ":3: a second case named"),
    ]
    for name, text, says in refused:
        try:
            scenarios.parse_scenarios(text, "t.txt")
        except scenarios.ScenarioError as e:
            assert says in str(e), "%s: %s" % (name, e)
        else:
            raise AssertionError(name + ": read without complaint")
    cases = scenarios.parse_scenarios('case a\ndiffers web: why\n  paste "M\\n\\u00D7"*2 => text="ab"*3 web:sel=1,2\n',
                                      "t.txt")
    step = cases[0].steps[0]
    assert step.text == "M\n\u00D7M\n\u00D7", repr(step.text)
    assert scenarios.expectations(step, "web") == {"text": "ababab", "sel": "1,2"}, step.expect
    assert scenarios.expectations(step, "qt") == {"text": "ababab"}, step.expect
    # The table itself: the same cases as the form tests' reader finds.
    if p.table_names:
        with open(p.table_names, encoding="utf-8") as f:
            theirs = [line.split()[0].split("/", 1)[1] for line in f if line.startswith("  Replays/")]
        ours = [case.test_name() for case in scenarios.read_scenarios(TABLE)]
        assert ours == theirs, "the readers find other cases: %r" % sorted(set(ours) ^ set(theirs))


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
    p.open(viewport=(700, 300))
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
    p.wait(lambda: p.js("return document.querySelector('img').complete"), "the drawing")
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
        assert time.time() - start < 15, time.time() - start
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


def case_phone_width(p):
    """In a 360 px wide viewport the whole form scales down to the width and still works."""
    p.open(viewport=(360, 740))
    info = p.js("""const f = document.getElementById('neji-Quorvel_Form1').getBoundingClientRect();
        return [f.width, f.height, document.documentElement.scrollWidth, document.documentElement.clientWidth];""")
    assert abs(info[0] - 360) < 1 and abs(info[1] - 633 * 360 / 582) < 1, info
    assert info[2] <= info[3], "the page scrolls sideways: %r" % info
    p.screenshot(p.shots, "web-phone.png")
    p.el("rbtnNut").click()
    p.expect(nut=True, labels=NUT_LABELS)
    p.el("cboxTapSize").find_element(By.XPATH, "following-sibling::button").click()
    p.d.find_element(By.ID, "neji-cboxTapSize-list-5").click()
    p.expect(text="M10×1.5", m="10", d="17", h="8")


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
    the site's cache by the browser's own routes."""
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
    # The page and the module came from the cache without the worker's script being run for them.
    sources = p.js("return performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
                   ".filter((e) => /(\\/|NejiKikaku\\.(js|wasm))$/.test(e.name))"
                   ".map((e) => [e.name.split('/').pop(), e.workerMatchedSourceType])")
    assert sorted(sources) == [["", "cache"], ["NejiKikaku.js", "cache"], ["NejiKikaku.wasm", "cache"]], sources
    p.focus_box_by_tab()
    p.keys("M", "8")
    p.expect(text="M8×1.25", m="8", d="13", h="8")


def case_no_third_party_requests(p):
    """Every request of the page goes to its own server; nothing is blocked by its policy."""
    entries = p.js("return performance.getEntriesByType('resource').map((e) => e.name)"
                   ".concat([location.href])")
    foreign = [e for e in entries if not (e.startswith(p.url) or e.startswith("data:"))]
    assert not foreign, foreign
    logs = [e["message"] for e in p.d.get_log("browser")]
    bad = [m for m in logs if "Content Security Policy" in m or "Refused" in m or "error" in m.lower()]
    assert not bad, bad


class SkipCase(Exception):
    pass


CASES = [(name[len("case_"):], fn) for name, fn in list(globals().items()) if name.startswith("case_")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("test_site")
    parser.add_argument("--shots", default="")
    parser.add_argument("-k", default="")
    parser.add_argument("--table-names", default="",
                        help="the form tests' list of the table's cases (--gtest_list_tests)")
    args = parser.parse_args()
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)

    server = Server(args.site)
    test_server = Server(args.test_site)
    driver = make_driver()
    page = Page(driver, server.url)
    page.test_url = test_server.url
    page.site = args.site
    page.shots = args.shots
    page.table_names = args.table_names
    passed = failed = skipped = 0
    started = time.time()
    try:
        # The scenario table first: every case runs, or is skipped with its reason. A case with
        # an input method's commit runs once for each way a commit reaches a page.
        run = table_skipped = 0
        for case in scenarios.read_scenarios(TABLE):
            name = "table/" + case.test_name()
            if args.k and args.k not in name:
                continue
            if web_scenarios.PLATFORM in case.skip:
                table_skipped += 1
                skipped += 1
                print("SKIP: %s — %s" % (name, case.skip[web_scenarios.PLATFORM]), flush=True)
                continue
            run += 1
            commits = any(step.input == "commit" for step in case.steps)
            for way in web_scenarios.Driver.COMMITS if commits else web_scenarios.Driver.COMMITS[:1]:
                run_name = name + (" (commit as %s)" % way if commits else "")
                try:
                    failures = web_scenarios.run_case(case, web_scenarios.Driver(page, way))
                except Exception as e:
                    failures = ["%s:%d (%s): %s" % (case.file, case.line, case.name, e)]
                    traceback.print_exc()
                if failures:
                    failed += 1
                    print("FAIL: %s — %s" % (run_name, "; ".join(failures)), flush=True)
                    page.screenshot(args.shots, "FAILED-%s.png" % case.test_name())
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
    print("%d passed, %d failed%s (%.0f s)" % (passed, failed, ", %d skipped" % skipped if skipped else "",
                                               time.time() - started))
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
