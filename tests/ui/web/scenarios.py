"""The scenario table (tests/scenarios/*.txt, described in its README), read for the page's
harness: the same format, the same refusals, as the C++ reader the other harnesses use
(tests/support/Scenario.cpp).

    read_scenarios(folder) -> [Case]       every case of every *.txt file, in name order
    parse_scenarios(text, file) -> [Case]
    expectations(step, platform) -> {name: value}   the common ones, a platform's own in place

A text a case cannot read raises ScenarioError naming the file and line.
"""

import os
import re

EXPECT_NAMES = ("text", "sel", "index", "values", "focus", "list", "highlight", "kind", "labels")
PLATFORMS = ("fake", "qt", "win32", "web")
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}


class ScenarioError(Exception):
    pass


class Step:
    def __init__(self, line):
        self.input = ""      # key, type, commit, paste, clip, wheel, click, choose
        self.argument = ""   # the chord, control name, "up"/"down", or entry number
        self.text = ""       # the text of type, commit, paste and clip
        self.repeat = 1
        self.expect = {}     # name -> value; a platform's own as "web:focus"
        self.line = line


class Case:
    def __init__(self, name, file, line):
        self.name = name
        self.file = file
        self.line = line
        self.skip = {}      # platform -> why the harness does not run it
        self.differs = {}   # platform -> why it shows something else
        self.steps = []

    def test_name(self):
        return test_name(self.name)


def test_name(name):
    """Letters and digits only, each word capitalised: "a b-c" -> "ABC"."""
    out, upper = [], True
    for ch in name:
        if ch.isascii() and ch.isalnum():
            out.append(ch.upper() if upper else ch)
            upper = False
        else:
            upper = True
    return "".join(out)


def _fail(file, line, what):
    raise ScenarioError("%s:%d: %s" % (file, line, what))


def _read_value(s, pos, file, line):
    """A double-quoted text with escapes, optionally followed by *N, or a bare word up to the
    next blank; returns (value, position after it)."""
    if pos < len(s) and s[pos] == '"':
        pos += 1
        out = []
        while True:
            if pos >= len(s):
                _fail(file, line, "a text without its closing quote")
            c = s[pos]
            pos += 1
            if c == '"':
                break
            if c != "\\":
                out.append(c)
                continue
            if pos >= len(s):
                _fail(file, line, "a text ending in a backslash")
            e = s[pos]
            pos += 1
            if e in ESCAPES:
                out.append(ESCAPES[e])
            elif e == "u":
                digits = s[pos:pos + 4]
                if len(digits) != 4 or not re.fullmatch(r"[0-9A-Fa-f]{4}", digits):
                    _fail(file, line, "\\u needs four hex digits")
                out.append(chr(int(digits, 16)))
                pos += 4
            else:
                _fail(file, line, "an unknown escape \\" + e)
        value = "".join(out)
        if pos < len(s) and s[pos] == "*":
            pos += 1
            end = pos
            while end < len(s) and s[end].isdigit():
                end += 1
            if end == pos or end - pos > 4:
                _fail(file, line, "a repeat needs a count")
            value = value * int(s[pos:end])
            pos = end
        return value, pos
    end = _blank(s, pos)
    return s[pos:end], end


def _blank(s, pos):
    """The position of the next blank at or after pos, or the end."""
    while pos < len(s) and s[pos] not in " \t":
        pos += 1
    return pos


def _skip_blanks(s, pos):
    while pos < len(s) and s[pos] in " \t":
        pos += 1
    return pos


def _word(s, pos):
    pos = _skip_blanks(s, pos)
    end = _blank(s, pos)
    return s[pos:end], end


def _platform_note(rest, into, file, line):
    """"web, win32: reason" after a skip's or differs' first word."""
    colon = rest.find(":")
    if colon < 0:
        _fail(file, line, 'a platform note needs "PLATFORM: reason"')
    reason = rest[colon + 1:].lstrip(" \t")
    if not reason:
        _fail(file, line, "a platform note needs its reason")
    for p in rest[:colon].split(","):
        p = p.strip(" \t")
        if p not in PLATFORMS:
            _fail(file, line, 'an unknown platform "%s"' % p)
        into[p] = reason


def _read_step(s, file, line):
    step = Step(line)
    arrow = s.find("=>")
    text = s if arrow < 0 else s[:arrow]
    step.input, pos = _word(text, 0)
    pos = _skip_blanks(text, pos)
    if step.input == "key":
        step.argument, pos = _word(text, pos)
        times, pos = _word(text, pos)
        if times:
            if not re.fullmatch(r"x[0-9]{1,3}", times):
                _fail(file, line, "a key repeats as xN")
            step.repeat = int(times[1:])
        if not step.argument:
            _fail(file, line, "key needs a key")
    elif step.input in ("type", "commit", "paste", "clip"):
        if pos >= len(text) or text[pos] != '"':
            _fail(file, line, step.input + " needs a quoted text")
        step.text, pos = _read_value(text, pos, file, line)
    elif step.input == "wheel":
        step.argument, pos = _word(text, pos)
        if step.argument not in ("up", "down"):
            _fail(file, line, "wheel goes up or down")
    elif step.input == "click":
        step.argument, pos = _word(text, pos)
        if not step.argument:
            _fail(file, line, "click needs a control")
    elif step.input == "choose":
        step.argument, pos = _word(text, pos)
        if not re.fullmatch(r"[0-9]{1,3}", step.argument):
            _fail(file, line, "choose needs an entry number")
    else:
        _fail(file, line, 'an unknown input "%s"' % step.input)
    if _word(text, pos)[0]:
        _fail(file, line, "more after the input than it takes")
    if arrow < 0:
        return step

    expect = s[arrow + 2:]
    pos = 0
    while True:
        pos = _skip_blanks(expect, pos)
        if pos >= len(expect):
            break
        eq = expect.find("=", pos)
        if eq < 0:
            _fail(file, line, "an expectation needs name=value")
        name = expect[pos:eq]
        platform, colon, bare = name.partition(":")
        if not colon:
            bare = name
        if bare not in EXPECT_NAMES:
            _fail(file, line, 'an unknown expectation "%s"' % name)
        if colon and platform not in PLATFORMS:
            _fail(file, line, 'an unknown platform in "%s"' % name)
        step.expect[name], pos = _read_value(expect, eq + 1, file, line)
    return step


def parse_scenarios(text, file):
    cases = []
    for line_number, s in enumerate(text.split("\n"), 1):
        s = s.rstrip("\r")
        pos = _skip_blanks(s, 0)
        if pos >= len(s) or s[pos] == "#":
            continue
        indented = pos > 0
        first, pos = _word(s, pos)
        pos = _skip_blanks(s, pos)
        if not indented and first == "case":
            case = Case(s[pos:], file, line_number)
            if not case.name:
                _fail(file, line_number, "a case needs a name")
            if any(other.test_name() == case.test_name() for other in cases):
                _fail(file, line_number, 'a second case named "%s"' % case.name)
            cases.append(case)
        elif not cases:
            _fail(file, line_number, "a step before the first case")
        elif not indented and first in ("skip", "differs"):
            _platform_note(s[pos:], cases[-1].skip if first == "skip" else cases[-1].differs, file, line_number)
        elif indented:
            cases[-1].steps.append(_read_step(s.lstrip(" \t"), file, line_number))
        else:
            _fail(file, line_number, "a line that is no case, note or indented step")
    for case in cases:
        if not case.steps:
            _fail(file, case.line, 'the case "%s" has no step' % case.name)
        for step in case.steps:
            for name in step.expect:
                if ":" in name and name.split(":", 1)[0] not in case.differs:
                    _fail(file, step.line, '"%s" without a differs line for its platform' % name)
    return cases


def read_scenarios(folder):
    cases = []
    for name in sorted(n for n in os.listdir(folder) if n.endswith(".txt")):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            cases += parse_scenarios(f.read(), name)
    if not cases:
        raise ScenarioError("the scenario table in %s has no case" % folder)
    return cases


def expectations(step, platform):
    """What must hold after step on platform: its own expectations stand in for the common."""
    out = {n: v for n, v in step.expect.items() if ":" not in n}
    prefix = platform + ":"
    out.update({n[len(prefix):]: v for n, v in step.expect.items() if n.startswith(prefix)})
    return out


def show(value):
    """A value for a failure message: escaped, long ones shortened."""
    if not isinstance(value, str):
        return repr(value)
    text = '"' + "".join("\\n" if c == "\n" else "\\u%04X" % ord(c) if ord(c) < 0x20 else c for c in value) + '"'
    return text if len(value) <= 40 else text[:60] + '…" (%d units)' % len(value)
