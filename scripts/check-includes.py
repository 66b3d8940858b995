#!/usr/bin/env python3
"""Checks that the includes under src/ point one way, down the floors of the program:

    base           nothing of ours
    picture        base
    ui             base, picture
    ui/<backend>   ui, picture, base (not another backend)
    util           base
    data           util, base
    forms          data, util, ui, picture, base
    app            everything

and that no toolkit or operating-system header is included outside its backend folder, except
by a file named for its platform (JPEGDecoderWic.cpp, ResourcesWin32.cpp, winmain.cpp ...).
Our own includes are rooted at src/ ("ui/ComboBox.h") and must name a file that exists.
Within a floor no include goes round in a circle: a unit (X.h with X.cpp) that includes
another unit's header depends on it, and no chain of such dependencies leads back to where
it started (ui/Control.cpp -> ui/Application.h, whose ui/Application.cpp includes
ui/Form.h, which includes ui/Control.h, would be one).

    check-includes.py [--root DIR]   check DIR/src (default: the repository); prints each
                                      offending file and line, exits 1 when there is one
    check-includes.py --self-test     plants each kind of fault in a small tree and checks
                                      that it is found
"""

import argparse
import os
import re
import sys
import tempfile

# What each floor may include of ours.
ALLOWED = {
    "base": set(),
    "picture": {"base"},
    "ui": {"base", "picture"},
    "util": {"base"},
    "data": {"util", "base"},
    "forms": {"data", "util", "ui", "picture", "base"},
    "app": None,  # everything
}
BACKENDS = {"qt", "win32", "web"}

# The platforms' headers, and how a file that may include them is recognised: by the backend
# folder it lies in, or by its name.
PLATFORMS = {
    "Qt": {
        "headers": re.compile(r"^(Q[A-Za-z]|Qt[A-Za-z]*/|qpa/)"),
        "folder": "ui/qt",
        "names": re.compile(r"Qt"),
    },
    "X11": {
        "headers": re.compile(r"^(xcb/|X11/)"),
        "folder": "ui/qt",
        "names": re.compile(r"Qt|X11|Xcb"),
    },
    "Windows": {
        "headers": re.compile(
            r"^(windows|windowsx|winuser|wingdi|winbase|winreg|commctrl|commdlg|objbase|ole2|oleacc|"
            r"oleauto|combaseapi|wincodec|shellapi|shlobj|shlwapi|imm|uxtheme|dwmapi|shellscalingapi|"
            r"versionhelpers|wtypes|unknwn)\.h$",
            re.IGNORECASE),
        "folder": "ui/win32",
        "names": re.compile(r"Win32|Wic|^winmain\."),
    },
    "browser": {
        "headers": re.compile(r"^emscripten(/|\.h$)"),
        "folder": "ui/web",
        "names": re.compile(r"Web|^main_web\."),
    },
    "libjpeg": {
        "headers": re.compile(r"^(jpeglib|jerror|jconfig|jmorecfg)\.h$"),
        "folder": None,
        "names": re.compile(r"Libjpeg"),
    },
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def floor_of(rel):
    """The floor of a path below src/: 'base', 'ui', 'ui/qt' ..."""
    parts = rel.split("/")
    if len(parts) >= 3 and parts[0] == "ui" and parts[1] in BACKENDS:
        return "ui/" + parts[1]
    return parts[0]


def may_include(floor, target):
    if floor == "app":
        return True
    if floor.startswith("ui/"):
        # A backend builds on the window library and below it, never on another backend.
        return target in {"ui", "picture", "base", floor}
    if floor not in ALLOWED:
        return False
    return target == floor or target in ALLOWED[floor]


def unit_of(rel):
    """The unit a file belongs to: its path below src/ without the extension."""
    return os.path.splitext(rel)[0]


def circles(edges):
    """The include circles among the units: each a list of units, in the order they include
    one another, from the smallest strongly connected part of the graph that has more than
    one unit (Tarjan's algorithm), each shown by one circle through it."""
    index, low, stack, on_stack, parts = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(edges.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                parts.append(set(part))

    for v in sorted(edges):
        if v not in index:
            visit(v)
    found = []
    for part in parts:
        # One circle through the part's first unit: a shortest way back to it.
        start = min(part)
        paths = {start: [start]}
        queue = [start]
        circle = None
        while queue and circle is None:
            v = queue.pop(0)
            for w in sorted(edges.get(v, ())):
                if w == start:
                    circle = paths[v] + [start]
                    break
                if w in part and w not in paths:
                    paths[w] = paths[v] + [w]
                    queue.append(w)
        found.append(circle)
    return found


def check(root):
    src = os.path.join(root, "src")
    problems = []
    edges = {}  # unit -> the units whose headers it includes
    why = {}  # (unit, unit) -> the first file and line that makes the edge
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".hpp", ".cc")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            floor = floor_of(rel)
            if floor not in ALLOWED and not floor.startswith("ui/"):
                problems.append(f"src/{rel}: lies in no floor of the program ({floor}/)")
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    kind, header = m.groups()
                    where = f"src/{rel}:{number}: {line.strip()}"
                    if kind == '"':
                        if header.startswith("platform/"):
                            problems.append(f"{where}: the folder platform/ is gone")
                            continue
                        if "/" not in header or not os.path.isfile(os.path.join(src, header)):
                            problems.append(f"{where}: not a rooted include of a file under src/")
                            continue
                        target = floor_of(header)
                        if not may_include(floor, target):
                            problems.append(f"{where}: {floor} may not include {target}")
                        unit, other = unit_of(rel), unit_of(header)
                        if unit != other:
                            edges.setdefault(unit, set()).add(other)
                            why.setdefault((unit, other), f"src/{rel}:{number}")
                        continue
                    for platform, rule in PLATFORMS.items():
                        if not rule["headers"].search(header):
                            continue
                        in_folder = rule["folder"] is not None and (floor == rule["folder"])
                        named = rule["names"].search(name) is not None
                        if not (in_folder or named):
                            problems.append(f"{where}: a {platform} header outside "
                                            f"{rule['folder'] or 'a file named for it'}")
    for circle in circles(edges):
        steps = ", ".join(f"{why[(a, b)]} includes {b}.h" for a, b in zip(circle, circle[1:]))
        problems.append(f"src/{circle[0]}: an include circle: {' -> '.join(circle)} ({steps})")
    return problems


def self_test():
    """Each planted fault must be found; the clean tree must pass."""
    clean = {
        "base/UnicodeString.h": "#pragma once\n#include <string>\n",
        "picture/JPEGImage.h": '#include "base/UnicodeString.h"\n',
        "picture/JPEGDecoderLibjpeg.cpp": "#include <jpeglib.h>\n",
        "ui/Control.h": '#include "picture/JPEGImage.h"\n',
        "ui/qt/QtPeer.cpp": '#include "ui/Control.h"\n#include <QWidget>\n',
        "ui/win32/Win32Peer.cpp": '#include "ui/Control.h"\n#include <windows.h>\n',
        "base/ResourcesWin32.cpp": "#include <windows.h>\n",
        "app/winmain.cpp": '#include "ui/win32/Win32Peer.cpp"\n#include <windows.h>\n',
        "ui/Form.h": '#include "ui/Control.h"\n',
        "ui/Application.h": '#include "ui/Component.h"\n',
        "ui/Application.cpp": '#include "ui/Form.h"\n',
        "ui/Component.h": "",
    }
    faults = {
        "upward include": ("base/Bad.h", '#include "ui/Control.h"\n'),
        "sideways include": ("ui/qt/QtBad.cpp", '#include "ui/win32/Win32Peer.cpp"\n'),
        "toolkit header in ui": ("ui/Bad.cpp", "#include <QWidget>\n"),
        "Windows header in picture": ("picture/Bad.cpp", "#include <Windows.h>\n"),
        "libjpeg outside its decoder": ("picture/JPEGImage.cpp", "#include <jpeglib.h>\n"),
        "relative include": ("ui/Bad.h", '#include "Control.h"\n'),
        "old folder": ("forms/Bad.cpp", '#include "platform/ComboBox.h"\n'),
        "include circle": ("ui/Control.cpp", '#include "ui/Application.h"\n'),
    }

    def run(extra):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in {**clean, **extra}.items():
                path = os.path.join(root, "src", rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            return check(root)

    failed = 0
    found = run({})
    if found:
        print("FAIL clean tree:", *found, sep="\n  ")
        failed += 1
    for label, (rel, text) in faults.items():
        found = run({rel: text})
        ok = any(p.startswith(f"src/{rel}:") or f" src/{rel}:" in p for p in found)
        print(("PASS" if ok else "FAIL"), label, "->", found[0] if found else "nothing found")
        failed += not ok
    print(f"{len(faults) + 1 - failed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    problems = check(args.root)
    for p in problems:
        print(p)
    if problems:
        print(f"check-includes: {len(problems)} include(s) point the wrong way", file=sys.stderr)
        return 1
    print("check-includes: every include under src/ points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
