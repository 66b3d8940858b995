#pragma once
// What the Win32 tests read of the backend: the windows behind the controls, and whether a
// shown window is ready for input. Nothing else of the backend's inside is used by a test.
// Also the one input the tests make through the system's own queue: a mouse click.

#include "forms/Quorvel_.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Peers.h"

#include <windows.h>

class TComboBox;
class TGraphic;
class TImage;
class TLabeledEdit;

// The window of a control's peer (PeerWindow, from the backend's header); the edit inside a
// combo box's window and a labelled edit's label; nullptr without a peer.
HWND PeerComboEdit(const TComboBox& box);
HWND PeerLabel(const TLabeledEdit& edit);
// The graphic an image's window last painted: the picture, or its double-size drawing on a
// scaled screen.
const TGraphic* PeerDrawnGraphic(const TImage& image);

// The main window is shown, active and ready for input: the focus is on its first tab stop,
// the size box's window holds the sizes its activation filled in, and no message waits.
inline bool WindowReady(const TQuorvel_Form1& form)
{
    HWND window = PeerWindow(form), combo = PeerWindow(*form.cboxTapSize);
    if (!window || !combo || !IsWindowVisible(window) || GetActiveWindow() != window) return false;
    if (GetFocus() != PeerWindow(*form.rbtnBolt)) return false;
    if (SendMessageW(combo, CB_GETCOUNT, 0, 0) <= 0) return false;
    MSG msg;
    return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// A real left click at a point of window's client area, through the system's input (what
// tracks the mouse itself, as an open list does, sees it as a user's); false when the
// system did not take it.
inline bool ClickThroughTheSystem(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    Win32ProcessMessages();
    INPUT click[2] = {};
    click[0].type = click[1].type = INPUT_MOUSE;
    click[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    return SendInput(2, click, sizeof(INPUT)) == 2;
}
