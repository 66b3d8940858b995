#pragma once
// The Win32 backend of the window library: native windows and the Common Controls.

#include "ui/Backend.h"

#include <windows.h>

#include <memory>

class TComboBox;
class TControl;
class TGraphic;
class TImage;
class TLabeledEdit;

// Creates the backend: the common controls are registered, and the program's windows get
// their classes when the first form is shown. showCommand is how the program was asked to
// show its first window (wWinMain's nCmdShow: normal, maximised, minimised ...);
// SW_SHOWDEFAULT takes what the process's start-up information says.
std::unique_ptr<TBackend> CreateWin32Backend(int showCommand = SW_SHOWDEFAULT);

// The window that shows control (nullptr while it has no peer), the edit inside a combo
// box, and the label of a labelled edit; for tests.
HWND Win32WindowOf(const TControl& control);
HWND Win32ComboEditOf(const TComboBox& box);
HWND Win32LabelOf(const TLabeledEdit& edit);
// The graphic an image's window last painted: the picture, or its double-size drawing on a
// scaled screen; for tests.
const TGraphic* Win32DrawnPictureOf(const TImage& image);

// Handles one message as the event loop does: Tab and Shift+Tab move the focus through the
// form's tab order, everything else is translated and dispatched.
void Win32DispatchMessage(MSG& msg);
// Handles every message waiting in the thread's queue as the event loop does; for tests.
// Returns false when it met WM_QUIT.
bool Win32ProcessMessages();
