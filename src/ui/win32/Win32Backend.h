#pragma once
// The Win32 backend of the window library: native windows and the Common Controls.

#include "ui/Backend.h"

#include <windows.h>

#include <memory>

// Creates the backend: the common controls are registered, and the program's windows get
// their classes when the first form is shown. showCommand is how the program was asked to
// show its first window (wWinMain's nCmdShow: normal, maximised, minimised ...);
// SW_SHOWDEFAULT takes what the process's start-up information says.
std::unique_ptr<TBackend> CreateWin32Backend(int showCommand = SW_SHOWDEFAULT);

// Handles one message as the event loop does: a key goes first to the control whose window
// it was pressed in, then to that window's form (Tab and Shift+Tab walk its tab stops); a
// key neither takes, and every other message, is translated and dispatched.
void Win32DispatchMessage(MSG& msg);
// Handles every message waiting in the thread's queue as the event loop does; for tests.
// Returns false when it met WM_QUIT.
bool Win32ProcessMessages();
