#pragma once
// What the application needs from a toolkit: peers for a form's controls, an event loop and
// a message box. One implementation per toolkit; the application knows only this interface.

#include "UnicodeString.h"

#include <memory>

class TForm;

enum class TMessageKind { Error, Information };

class TBackend {
public:
    virtual ~TBackend() = default;
    // Attaches peers to form and every control on it, then shows the window.
    virtual void ShowForm(TForm& form) = 0;
    // Runs the event loop until Quit.
    virtual void Run() = 0;
    virtual void Quit() = 0;
    // A modal message box; returns when the user has closed it.
    virtual void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) = 0;
};
