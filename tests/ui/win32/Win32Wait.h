#pragma once
// Waiting in the Win32 backend tests: the thread's messages are handled as the event loop
// handles them while the test waits for what they bring about.

#include "ui/win32/Win32Backend.h"

#include <windows.h>

#include <chrono>
#include <functional>

// Handles messages until done() holds, for at most five seconds; false when it never did.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
        Win32ProcessMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}
