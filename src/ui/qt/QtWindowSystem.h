#pragma once
// The Qt backend's dealings with the window system around the QApplication: choosing Qt's
// window-system plugin (QPA) before Qt starts, turning one that fails to start into a clear
// error, keeping libdbus from starting a session bus of its own where there is none and from
// waiting for one that does not answer, the screens' scales that fit the window, the check
// for a font that can show the window's Japanese texts, noticing a window that another
// client destroyed, and handing an icon to an X11 window manager.

#include <QSize>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QApplication;
class QWidget;

// Decides which of Qt's window-system plugins to start: those of QT_QPA_PLATFORM, or else the
// session the environment names (WAYLAND_DISPLAY's, with X11 after it; else DISPLAY's; else
// XDG_SESSION_TYPE's), each only if its display answers and its plugin is installed; the ones
// left are handed to Qt in that order. Throws Exception, naming what is missing, when none is
// left.
void ChooseWindowSystem();

// Where DBUS_SESSION_BUS_ADDRESS is unset and no session bus can be reached without starting
// one, sets DBUS_SESSION_BUS_ADDRESS to "disabled:" for this process. Otherwise libdbus, which
// Qt's accessibility bridge and its other D-Bus users go through, "autolaunches" a bus for the
// X display: a dbus-launch and a dbus-daemon that outlive the program, and a file under
// ~/.dbus/session-bus/. Reachable are the user's bus socket $XDG_RUNTIME_DIR/bus and a bus
// autolaunched earlier for the same X display and user (autolaunch then finds it and starts
// nothing); with either, and with the variable set (even empty), nothing changes. Without a
// bus, accessibility has none to use.
// A bus that takes connections but does not answer them (a daemon that hangs) would hold up
// Qt's accessibility bridge, which waits for it without a time limit: where the bus named by
// DBUS_SESSION_BUS_ADDRESS, or the user's bus socket, is a Unix socket that does not answer the
// first line of a client's authentication within limit, the address becomes "disabled:" too
// and the program says so on stderr. Call before the QApplication is created.
void KeepSessionBusFromAutolaunching(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Before the first window shows: gives every screen on which a window whose client area is
// layout (logical pixels), in the window manager's frame, would not fit the available
// geometry at the screen's scale the largest scale at which it fits, never below 1
// (FittingScale), so that the whole window scales in proportion, as at the desktop's own
// scale. Screens that come later get the same. Qt has no public scale of its own for one
// window; this sets the screen's factor as QT_SCREEN_SCALE_FACTORS does.
void FitScreensToWindow(QSize layout);

// Creates the QApplication. Should the chosen plugin still fail to start inside Qt, which
// would abort the process, the program says so on stderr and exits with status 1 instead.
std::unique_ptr<QApplication> StartQtApplication(int& argc, char** argv);

// Once per process: when no installed font covers Japanese, says so on stderr, naming a
// package that brings one. Call with the QApplication running.
void WarnWithoutJapaneseFont();

// Calls onDestroyed (once) when window's native window is destroyed by someone other than
// the program, as another X client can do. Watching ends with the returned object.
std::unique_ptr<class QAbstractNativeEventFilter> WatchForeignDestruction(QWidget& window, std::function<void()> onDestroyed);

// On X11: gives window the entries of the icon file icoFile as its _NET_WM_ICON, each as
// drawn, a band of rows at a time straight from the file, so that the program holds none of
// the icon's pixels and, once they are handed over, not the file's pages either. Returns
// false elsewhere (the caller then gives Qt a QIcon) or when the file has no entries.
bool HandIconToX11WindowManager(QWidget& window, std::span<const std::uint8_t> icoFile);
