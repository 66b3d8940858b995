"""The scenario table (tests/scenarios) replayed on the page in headless Chromium, with real
input: keys as the DevTools protocol's trusted key events (Input.dispatchKeyEvent), an input
method's commit both ways a page receives one (a composition that ends, the way of a Japanese
input method: Input.imeSetComposition then Input.insertText; and a text inserted in one piece,
the way of dictation, an on-screen keyboard's word or autocorrect: Input.insertText alone;
one over part of the text as a composition that replaces it), the clipboard as the browser's
own (written through navigator.clipboard, then Ctrl+V), a text set by an assistive client as
Chromium sets it, the wheel and clicks as trusted mouse events over the elements.

The cases come from the C++ reader of the table, as JSON (tests/support/scenario_json.cpp,
run by run_web_tests.sh), with the page's own expectations in place. What a step must show is
read from the DOM as a visitor meets it: the input's value and selection, aria-expanded and
aria-activedescendant with the option shown highlighted, the focused element, the edits'
values, the checked radio button and the drawing on show, the labels' texts. After every step
the page must also show what the program's controls hold, which the table's page
(table_page.cpp) hands out.

    read_cases(json_file) -> [Case]
    run_case(case, Driver(page, way)) -> [mismatch]
"""

import json
import time

# The tests' time factor (test_web.py puts scripts/ on the path).
from time_scale import scaled

PLATFORM = "web"


class Case:
    """A case of the table as the C++ reader read it."""

    def __init__(self, data):
        self.name = data["name"]
        self.test_name = data["test_name"]
        self.file = data["file"]
        self.line = data["line"]
        self.skip = data["skip"]        # platform -> why the harness does not run it
        self.differs = data["differs"]  # platform -> why it shows something else
        self.steps = data["steps"]      # each with line, input, argument, text, repeat,
        #                                 modifiers, over, notches and the page's expect


def read_cases(path):
    with open(path, encoding="utf-8") as f:
        cases = [Case(c) for c in json.load(f)]
    if not cases:
        raise ValueError("the scenario table in %s has no case" % path)
    return cases

# The DevTools protocol's modifier bits.
ALT, CTRL, META, SHIFT = 1, 2, 4, 8
MODIFIER_KEYS = {ALT: ("Alt", "AltLeft", 18), CTRL: ("Control", "ControlLeft", 17),
                 META: ("Meta", "MetaLeft", 91), SHIFT: ("Shift", "ShiftLeft", 16)}
MODIFIER_BITS = {"Ctrl": CTRL, "Shift": SHIFT, "Alt": ALT, "Meta": META}
# The table's keys: DOM key, code, Windows virtual key code, and the text the key types.
KEYS = {
    "Backspace": ("Backspace", "Backspace", 8, ""), "Delete": ("Delete", "Delete", 46, ""),
    "Insert": ("Insert", "Insert", 45, ""), "Enter": ("Enter", "Enter", 13, "\r"),
    "Escape": ("Escape", "Escape", 27, ""), "Tab": ("Tab", "Tab", 9, ""),
    "Space": (" ", "Space", 32, " "), "Left": ("ArrowLeft", "ArrowLeft", 37, ""),
    "Right": ("ArrowRight", "ArrowRight", 39, ""), "Up": ("ArrowUp", "ArrowUp", 38, ""),
    "Down": ("ArrowDown", "ArrowDown", 40, ""), "Home": ("Home", "Home", 36, ""),
    "End": ("End", "End", 35, ""), "PageUp": ("PageUp", "PageUp", 33, ""),
    "PageDown": ("PageDown", "PageDown", 34, ""), "F4": ("F4", "F4", 115, ""),
}
for letter in "ACVXYZ":
    KEYS[letter] = (letter.lower(), "Key" + letter, ord(letter), letter.lower())

# The one place where each field of the table is read from the page.
OBSERVE = """
const el = (name) => document.getElementById('neji-' + name);
const box = el('cboxTapSize'), list = el('cboxTapSize-list');
const options = Array.from(list.querySelectorAll('[role=option]'));
const active = document.activeElement;
const name = active && active.id && active.id.startsWith('neji-') && document.hasFocus()
  ? active.id.slice(5) : 'none';
let sel = null;
if (active === box || (active && active.id.startsWith('neji-ledit')))
  sel = [active.selectionStart, active.selectionEnd - active.selectionStart];
const expanded = box.getAttribute('aria-expanded');
const listState = expanded === 'true' && !list.hidden ? 'open'
  : expanded === 'false' && list.hidden ? 'closed' : 'aria-expanded ' + expanded + ', hidden ' + list.hidden;
// The highlighted option: announced, shown in the highlight's colour, and in view.
let highlight = -1;
const activeId = box.getAttribute('aria-activedescendant');
// Shown highlighted: an option whose background is not the one most options have.
const colours = options.map((o) => getComputedStyle(o).backgroundColor);
const count = (c) => colours.filter((d) => d === c).length;
const plain = colours.reduce((a, c) => count(c) > count(a) ? c : a, colours[0]);
const shown = colours.map((c, i) => c !== plain ? i : -1).filter((i) => i >= 0);
if (activeId) {
  const i = options.findIndex((o) => o.id === activeId);
  const o = options[i];
  const inView = o && o.offsetTop >= list.scrollTop && o.offsetTop + o.offsetHeight <= list.scrollTop + list.clientHeight;
  highlight = i < 0 ? 'an unknown option ' + activeId
    : shown.length !== 1 || shown[0] !== i ? i + ' announced, ' + JSON.stringify(shown) + ' shown'
    : !inView ? i + ' out of view' : i;
} else if (shown.length) {
  highlight = 'none announced, ' + JSON.stringify(shown) + ' shown';
}
const chosen = options.map((o, i) => o.getAttribute('aria-selected') === 'true' ? i : -1).filter((i) => i >= 0);
const visible = (e) => !!e && !e.hidden && e.getClientRects().length > 0;
const img = (word) => Array.from(document.querySelectorAll('img')).find((i) => (i.alt || '').includes(word));
const bolt = el('rbtnBolt').checked && !el('rbtnNut').checked && visible(img('ボルト')) && !visible(img('ナット'));
const nut = el('rbtnNut').checked && !el('rbtnBolt').checked && visible(img('ナット')) && !visible(img('ボルト'));
const label = (id) => document.querySelector('label[for="neji-' + id + '"]').textContent;
return {
  text: box.value, sel: sel, index: chosen.length === 1 ? chosen[0] : chosen.length ? JSON.stringify(chosen) : -1,
  values: [el('leditM').value, el('leditD').value, el('leditH').value].join(','),
  focus: name, list: listState, highlight: listState === 'open' ? highlight : null,
  kind: bolt ? 'bolt' : nut ? 'nut' : 'neither',
  labels: label('leditD') + ',' + label('leditH'),
};
"""


class Driver:
    """The page driven as the table's steps say."""

    # The ways a commit reaches the page: "composition" or "insertText".
    COMMITS = ("composition", "insertText")

    def __init__(self, page, commit="composition"):
        self.p = page
        self.commit_way = commit

    def start(self):
        self.p.open()
        # The pointer rests in a corner away from the form, where it lights up no entry of the
        # list (a hovered entry has a look of its own).
        self.mouse("mouseMoved", 1, 1)
        self.p.wait(lambda: self.p.js("return document.activeElement && document.activeElement.id") == "neji-rbtnBolt",
                    "the focus on the first tab stop")

    # ---- keys

    def key_event(self, kind, key, code, vk, text, modifiers):
        params = {"type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk,
                  "nativeVirtualKeyCode": vk, "modifiers": modifiers}
        if text:
            params["text"] = params["unmodifiedText"] = text
        self.p.cdp("Input.dispatchKeyEvent", params)

    def press(self, key, code, vk, text, modifiers=0, always_text=False):
        held = 0
        for bit in (CTRL, ALT, META, SHIFT):
            if modifiers & bit:
                held |= bit
                name, mcode, mvk = MODIFIER_KEYS[bit]
                self.key_event("rawKeyDown", name, mcode, mvk, "", held)
        # A command chord with Ctrl or Alt types nothing; a character of the keyboard's layout
        # comes with its text whatever is held (AltGr's as Ctrl+Alt).
        typed = text if always_text or not modifiers & (CTRL | ALT) else ""
        self.key_event("keyDown" if typed else "rawKeyDown", key, code, vk, typed, modifiers)
        self.key_event("keyUp", key, code, vk, "", modifiers)
        for bit in (SHIFT, META, ALT, CTRL):
            if held & bit:
                held &= ~bit
                name, mcode, mvk = MODIFIER_KEYS[bit]
                self.key_event("keyUp", name, mcode, mvk, "", held)

    def key(self, chord):
        parts = chord.split("+")
        modifiers = 0
        for part in parts[:-1]:
            modifiers |= MODIFIER_BITS[part]
        key, code, vk, text = KEYS[parts[-1]]
        if modifiers & SHIFT and len(key) == 1 and key.isalpha():
            key = key.upper()
            text = text.upper()
        self.press(key, code, vk, text, modifiers)

    def type(self, text, held=()):
        modifiers = 0
        for name in held:
            modifiers |= MODIFIER_BITS[name]
        i = 0
        while i < len(text):
            ch = text[i]
            i += 1
            if ch.isascii() and ch.isalnum():
                code = ("Key" if ch.isalpha() else "Digit") + ch.upper()
                shift = SHIFT if ch.isupper() else 0
                self.press(ch, code, ord(ch.upper()), ch, modifiers | shift, always_text=True)
            else:
                self.press(ch, "", 0, ch, modifiers, always_text=True)

    # ---- texts

    def commit(self, text, over=None):
        """An input method's composition of text, then its commit; or text inserted at once.
        One over part of the text (a reconversion) is a composition that replaces it."""
        if over:
            start, length = over
            self.p.cdp("Input.imeSetComposition", {"text": text, "selectionStart": len(text), "selectionEnd": len(text),
                                                   "replacementStart": start, "replacementEnd": start + length})
        elif self.commit_way == "composition":
            self.p.cdp("Input.imeSetComposition", {"text": text, "selectionStart": len(text), "selectionEnd": len(text)})
        self.p.cdp("Input.insertText", {"text": text})

    def outside(self, text):
        """An assistive client's SetValue on the size box: Chromium sets the field's value and
        raises its input event, as here."""
        self.p.js("const box = document.getElementById('neji-cboxTapSize');"
                  " box.value = arguments[0]; box.dispatchEvent(new Event('input', {bubbles: true}));", text)

    def clip(self, text):
        origin = self.p.url.rstrip("/")
        self.p.cdp("Browser.grantPermissions",
                   {"origin": origin, "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        result = self.p.d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.clipboard.writeText(arguments[0]).then(() => done('ok'), (e) => done(String(e)));", text)
        assert result == "ok", "the clipboard could not be written: " + result

    # ---- the mouse

    def centre(self, element_id, within=None):
        """The centre of an element in the viewport (of its part inside within's box)."""
        return self.p.js("""
            const r = document.getElementById(arguments[0]).getBoundingClientRect();
            let top = r.top, bottom = r.bottom;
            if (arguments[1]) {
              const w = document.getElementById(arguments[1]).getBoundingClientRect();
              top = Math.max(top, w.top); bottom = Math.min(bottom, w.bottom);
            }
            return [r.left + r.width / 2, (top + bottom) / 2, bottom - top >= r.height - 1];""",
                         element_id, within)

    def mouse(self, kind, x, y, **extra):
        params = {"type": kind, "x": x, "y": y}
        params.update(extra)
        self.p.cdp("Input.dispatchMouseEvent", params)

    def click_at(self, x, y):
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=1)
        self.mouse("mouseReleased", x, y, button="left", buttons=0, clickCount=1)

    def wheel(self, notches):
        """A turn over the size box: 100 pixels to a notch, as Chromium scrolls by the wheel."""
        x, y, _ = self.centre("neji-cboxTapSize")
        self.mouse("mouseMoved", x, y)
        self.mouse("mouseWheel", x, y, deltaX=0, deltaY=-100 * notches)

    def click(self, name):
        x, y, _ = self.centre("neji-" + name)
        self.click_at(x, y)

    def choose(self, index):
        option, listbox = "neji-cboxTapSize-list-%d" % index, "neji-cboxTapSize-list"
        # The list is scrolled by the wheel over it until the entry shows, as a visitor does,
        # and clicked once it stands still (the browser scrolls smoothly).
        last = None
        end = time.monotonic() + scaled(5)
        while time.monotonic() < end:
            x, y, whole = self.centre(option, listbox)
            if whole and last == (x, y):
                self.click_at(x, y)
                return
            if not whole:
                above = self.p.js("return document.getElementById(arguments[0]).getBoundingClientRect().top <"
                                  " document.getElementById(arguments[1]).getBoundingClientRect().top",
                                  option, listbox)
                lx, ly, _ = self.centre(listbox)
                self.mouse("mouseMoved", lx, ly)
                self.mouse("mouseWheel", lx, ly, deltaX=0, deltaY=-40 if above else 40)
            last = (x, y)
            time.sleep(0.05)
        raise AssertionError("entry %d of the list does not come into view" % index)

    def observe(self):
        return self.p.js(OBSERVE)

    def controls(self):
        """What the program's controls hold, as the table's page hands it out."""
        return json.loads(self.p.js("return UTF8ToString(Module._neji_table_controls());"))


def show(value):
    """A value for a failure message: escaped, long ones shortened."""
    if not isinstance(value, str):
        return repr(value)
    text = '"' + "".join("\\n" if c == "\n" else "\\u%04X" % ord(c) if ord(c) < 0x20 else c for c in value) + '"'
    return text if len(value) <= 40 else text[:60] + '…" (%d units)' % len(value)


def as_field(name, value):
    """A value read from the page as the table writes it."""
    if name == "sel" and value is not None:
        return "%d,%d" % tuple(value)
    return value if value is None or isinstance(value, str) else str(value)


def compare(seen, want):
    """The mismatches between what the page shows and what the step expects."""
    out = []
    for name, value in sorted(want.items()):
        got = as_field(name, seen.get(name))
        if got is None:
            out.append("the harness cannot read " + name)
        elif got != value:
            out.append("%s is %s, expected %s" % (name, show(got), show(value)))
    return out


def against_controls(seen, controls):
    """The mismatches between the page and the controls, by the rule of the C++ runner
    (WidgetsAgainstControls): every field both have, the focus and the selection only while
    the page has the focus."""
    out = []
    has_focus = seen.get("focus") not in (None, "none")
    for name, value in sorted(seen.items()):
        shown = as_field(name, value)
        if shown is None or name not in controls or controls[name] == shown:
            continue
        if not has_focus and name in ("focus", "sel"):
            continue
        out.append("the page shows %s %s, the controls hold %s" % (name, show(shown), show(controls[name])))
    return out


def run_case(case, driver):
    """Replays one case; returns its mismatches (empty: it passed), stopping at the first
    step that fails."""
    driver.start()
    for step in case.steps:
        where = "%s:%d (%s): " % (case.file, step["line"], case.name)
        for _ in range(step["repeat"]):
            kind = step["input"]
            if kind == "key":
                driver.key(step["argument"])
            elif kind == "type":
                driver.type(step["text"], step["modifiers"])
            elif kind == "commit":
                driver.commit(step["text"], step["over"])
            elif kind == "paste":
                driver.clip(step["text"])
                driver.key("Ctrl+V")
            elif kind == "clip":
                driver.clip(step["text"])
            elif kind == "outside":
                driver.outside(step["text"])
            elif kind == "wheel":
                driver.wheel(step["notches"])
            elif kind == "click":
                driver.click(step["argument"])
            elif kind == "choose":
                driver.choose(int(step["argument"]))
            else:
                raise ValueError("an input the page's harness does not know: " + kind)
        seen = driver.observe()
        failures = [where + f for f in against_controls(seen, driver.controls()) + compare(seen, step["expect"])]
        if failures:
            return failures
    return []
