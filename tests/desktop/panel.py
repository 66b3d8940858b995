#!/usr/bin/env python3
"""A desktop panel for the tests: a dock window along the bottom of the X screen that reserves
its height (_NET_WM_STRUT and _NET_WM_STRUT_PARTIAL), as a taskbar does, so that the window
manager takes it out of the work area (_NET_WORKAREA). Drawn dark grey. Talks to Xlib through
ctypes, so that it needs nothing built.

    panel.py HEIGHT

Prints "panel <window id>" once the window is mapped and the window manager has the work
area without the panel; then stays until it is ended (SIGTERM).
"""

import ctypes
import ctypes.util
import os
import signal
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from time_scale import scaled  # noqa: E402

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
xlib.XRootWindow.restype = ctypes.c_ulong
xlib.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
xlib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XUnmapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
xlib.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]

XA_ATOM, XA_CARDINAL, XA_WINDOW = 4, 6, 33
PROP_MODE_REPLACE = 0


def cardinals(display, window, name):
    """The 32-bit values of a window's property of type CARDINAL (longs on the client side)."""
    kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if xlib.XGetWindowProperty(display, window, xlib.XInternAtom(display, name, 0), 0, 64, 0, XA_CARDINAL,
                               ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data)) != 0 or not data.value:
        return []
    values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value])
    xlib.XFree(data)
    return values


def window_ids(display, window, name):
    """The window ids of a window's property of type WINDOW."""
    kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    if xlib.XGetWindowProperty(display, window, xlib.XInternAtom(display, name, 0), 0, 16, 0, XA_WINDOW,
                               ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data)) != 0 or not data.value:
        return []
    values = list(ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[:count.value])
    xlib.XFree(data)
    return values


def main():
    height = int(sys.argv[1])
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("panel.py: cannot open the display")
    screen = xlib.XDefaultScreen(display)
    root = xlib.XRootWindow(display, screen)
    width, screen_height = xlib.XDisplayWidth(display, screen), xlib.XDisplayHeight(display, screen)
    # A window manager that starts after the panel is mapped may take it for an ordinary
    # window: first the window manager, which marks the root window once it runs.
    deadline = time.time() + scaled(10)
    while not window_ids(display, root, b"_NET_SUPPORTING_WM_CHECK"):
        if time.time() > deadline:
            sys.exit("panel.py: no window manager runs")
        time.sleep(0.05)
    window = xlib.XCreateSimpleWindow(display, root, 0, screen_height - height, width, height, 0, 0, 0x30363C)

    def put(name, kind, values):
        array = (ctypes.c_long * len(values))(*values)
        xlib.XChangeProperty(display, window, xlib.XInternAtom(display, name, 0), kind, 32, PROP_MODE_REPLACE,
                             array, len(values))

    def reserve():
        put(b"_NET_WM_STRUT", XA_CARDINAL, [0, 0, 0, height])
        # left, right, top, bottom, then the start and end of each along its edge.
        put(b"_NET_WM_STRUT_PARTIAL", XA_CARDINAL, [0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1])
        xlib.XFlush(display)

    def show():
        xlib.XMapWindow(display, window)
        # Where the window manager may have put it otherwise.
        xlib.XMoveResizeWindow(display, window, 0, screen_height - height, width, height)
        xlib.XFlush(display)

    put(b"_NET_WM_WINDOW_TYPE", XA_ATOM, [xlib.XInternAtom(display, b"_NET_WM_WINDOW_TYPE_DOCK", 0)])
    reserve()
    show()
    # Ready once the window manager's work area leaves the panel out. One that was still
    # starting may not have taken the window in: it is mapped again until the work area shows
    # the panel.
    deadline, again = time.time() + scaled(10), time.time() + 0.5
    while True:
        area = cardinals(display, root, b"_NET_WORKAREA")
        if len(area) >= 4 and area[1] + area[3] <= screen_height - height:
            break
        if time.time() > deadline:
            sys.exit("panel.py: the window manager did not take the panel out of the work area")
        if time.time() > again:
            xlib.XUnmapWindow(display, window)
            reserve()
            show()
            again = time.time() + 0.5
        time.sleep(0.05)
    print("panel 0x%x" % window, flush=True)
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
