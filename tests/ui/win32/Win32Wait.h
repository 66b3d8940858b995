#pragma once
// Waiting in the Win32 backend tests: the thread's messages are handled as the event loop
// handles them while the test waits for what they bring about.

#include "support/TimeScale.h"
#include "ui/Form.h"
#include "ui/win32/Win32Backend.h"

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>

// Handles messages until done() holds, for at most five seconds times the tests' time factor
// (support/TimeScale.h), which only a hang runs into; false when it never did.
inline bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(5));
    while (true) {
        Win32ProcessMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Whether a form has been activated since this watch was set on it: the form's OnActivate is
// wrapped, so the test waits for the window's real activation (its handler has run) rather
// than for something the handler happens to do. Set it before the form is shown.
class TActivationWatch {
public:
    explicit TActivationWatch(TForm& form) : FSeen(std::make_shared<bool>(false))
    {
        form.OnActivate = [seen = FSeen, handler = form.OnActivate](TObject* sender) {
            // Marked however the handler ends: one that throws has run too.
            struct TMark {
                bool& Seen;
                ~TMark() { Seen = true; }
            } mark{*seen};
            if (handler) handler(sender);
        };
    }
    bool operator()() const { return *FSeen; }

private:
    std::shared_ptr<bool> FSeen;
};
