#pragma once
// What the application needs from a toolkit: peers for a form's controls, an event loop, a
// message box, and the few facts about the desktop that the controls cannot know themselves.
// One implementation per toolkit; the application knows only this interface.

#include "base/Graphics.h"
#include "base/UnicodeString.h"
#include "ui/Input.h"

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

    // The size text takes in font, as the toolkit draws it (a labelled edit sizes its label
    // by it). Called from the controls at any time while the backend is installed, also
    // before any form is shown.
    virtual TTextSize MeasureText(const TFont& font, const UnicodeString& text) const = 0;
    // The decimal separator of the user's regional settings (for number formatting).
    virtual UnicodeString DecimalSeparator() const = 0;

    // How this platform's input differs where it must (see TInputTraits).
    virtual TInputTraits InputTraits() const { return {}; }
    // The clipboard's text (empty when it holds none), and a text put on it; the controls use
    // them for the cut and paste keys where the platform has no clipboard events of its own.
    virtual UnicodeString ClipboardText() const { return {}; }
    virtual void SetClipboardText(const UnicodeString& /*text*/) {}
};
