#!/usr/bin/python3
"""Reads the program's window the way a screen reader does, through AT-SPI.

Usage: atspi_check.py PROGRAM  (inside a D-Bus session, with DISPLAY set)

Starts the program, finds it on the accessibility bus and checks what a screen reader
learns: the window's title, the kind buttons as radio buttons, each edit labelled by its
label, the size box's description and the drawing's name; then chooses the nut through
the radio button's own action and checks that the names follow the kind. Exits non-zero
with a message on the first difference.
"""
import os
import subprocess
import sys
import time

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from time_scale import scaled  # noqa: E402

TIMEOUT = 20  # seconds for the program to appear or to react, times the tests' time factor


def fail(message):
    print("atspi_check: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, probe, timeout=TIMEOUT):
    end = time.monotonic() + scaled(timeout)
    while True:
        try:
            value = probe()
        except Exception:  # the tree is still being built
            value = None
        if value:
            return value
        if time.monotonic() > end:
            fail("timed out waiting for " + what)
        time.sleep(0.1)


def find_application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def nodes(root):
    yield root
    for child in root:
        if child is not None:
            yield from nodes(child)


def by_role(root, role):
    return [n for n in nodes(root) if n.getRole() == role]


def one(root, role, name):
    found = [n for n in by_role(root, role) if n.name == name]
    if len(found) != 1:
        names = [n.name for n in by_role(root, role)]
        fail("expected one %s named %r, found %d (names: %r)" % (role.value_nick, name, len(found), names))
    return found[0]


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def labelled_by(node):
    targets = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            targets += [relation.getTarget(i) for i in range(relation.getNTargets())]
    return targets


def check_kind(app, kind, captions, drawing):
    """The tree as it stands with kind ("ボルト" or "ナット") chosen."""
    window = one(app, pyatspi.ROLE_FRAME, "ネジ規格")
    radios = by_role(window, pyatspi.ROLE_RADIO_BUTTON)
    if sorted(r.name for r in radios) != sorted(["ボルト", "ナット"]):
        fail("the kind buttons are not two radio buttons: %r (check boxes: %r)"
             % ([r.name for r in radios], [c.name for c in by_role(window, pyatspi.ROLE_CHECK_BOX)]))
    for radio in radios:
        if checked(radio) != (radio.name == kind):
            fail("radio button %r checked=%s with %s chosen" % (radio.name, checked(radio), kind))

    for caption in captions:
        edit = one(window, pyatspi.ROLE_TEXT, caption)
        labels = labelled_by(edit)
        if [l.name for l in labels] != [caption] or labels[0].getRole() != pyatspi.ROLE_LABEL:
            fail("edit %r is labelled by %r" % (caption, [(l.getRoleName(), l.name) for l in labels]))

    boxes = by_role(window, pyatspi.ROLE_COMBO_BOX)
    if len(boxes) != 1 or boxes[0].description != "ネジ呼び寸法":
        fail("size box: %r" % [(b.name, b.description) for b in boxes])

    shown = [i for i in by_role(window, pyatspi.ROLE_IMAGE) if showing(i)]
    if [i.name for i in shown] != [drawing]:
        fail("drawing on show with %s: %r" % (kind, [i.name for i in shown]))


def main():
    program = sys.argv[1]
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([program], env=env)
    try:
        app = wait_for("the program on the accessibility bus",
                       lambda: find_application(os.path.basename(program)))
        wait_for("the window's tree", lambda: by_role(app, pyatspi.ROLE_IMAGE) and
                 any(showing(i) for i in by_role(app, pyatspi.ROLE_IMAGE)))
        check_kind(app, "ボルト", ["M", "ボルト頭直径 Ｄ", "ボルト頭高さ Ｈ"], "ボルトの寸法図")

        # Chosen the way a screen reader user does it: the radio button's own action.
        nut = one(app, pyatspi.ROLE_RADIO_BUTTON, "ナット")
        action = nut.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "Press" not in names:
            fail("the nut button offers no press action: %r" % names)
        action.doAction(names.index("Press"))
        wait_for("the nut to be chosen", lambda: checked(one(app, pyatspi.ROLE_RADIO_BUTTON, "ナット")))
        wait_for("the edits to follow the kind",
                 lambda: [n.name for n in by_role(app, pyatspi.ROLE_TEXT) if n.name.startswith("ナット")])
        check_kind(app, "ナット", ["M", "ナット幅 Ｄ", "ナット厚さ Ｈ"], "ナットの寸法図")
    finally:
        process.terminate()
        try:
            process.wait(timeout=scaled(10))
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    print("atspi_check: the window reads as it shows, for both kinds")


if __name__ == "__main__":
    main()
