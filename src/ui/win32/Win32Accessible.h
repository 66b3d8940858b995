#pragma once
// What a screen reader learns about the peers' windows (through MSAA, which UI Automation
// proxies for these controls) where the system's own description does not fit them.

#include "base/UnicodeString.h"

#include <windows.h>

// Answers WM_GETOBJECT for window's client object: the system's standard object for the
// window, with name as its name and, unless role is 0, role (a ROLE_SYSTEM_... value) as its
// role. Returns false for every other object asked for, which the window's procedure then
// answers as usual; result is then left alone.
bool AnswerGetObject(HWND window, WPARAM wParam, LPARAM lParam, const UnicodeString& name, long role,
                     LRESULT& result);

// Tells screen readers that the name of window's client object has changed.
void NotifyNameChange(HWND window);
