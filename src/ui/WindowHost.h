#pragma once
// What the controls need of the program around them, and nothing more: the window they lie
// on keeps the record of which control has the focus (TFocusRecord, a form is one), and the
// program (TWindowHost, the application object is it) runs their events through its
// dispatch guard, ends when its main window closes, and answers for the platform: its input
// traits, its clipboard, the size of a text as it draws it. The controls reach both through
// these interfaces only, so that they depend on no class above them.

#include "base/Graphics.h"
#include "base/UnicodeString.h"
#include "ui/Input.h"

#include <functional>

class TForm;
class TWinControl;

// The record of which control has the focus, kept by the window the controls lie on. A
// control finds it among its parents.
class TFocusRecord {
public:
    virtual TWinControl* ActiveControl() const = 0;
    virtual void SetActiveControl(TWinControl* control) = 0;

protected:
    ~TFocusRecord() = default;
};

class TWindowHost {
public:
    // Runs an event handler; whatever it throws is handled (shown in the error box, or
    // dropped) and goes no further.
    virtual void Dispatch(const std::function<void()>& handler) noexcept = 0;
    // form has closed: returns whether that ends the program (it was the main window), in
    // which case the host ends it.
    virtual bool EndOnClose(const TForm& form) = 0;
    virtual TInputTraits InputTraits() const = 0;
    virtual UnicodeString ClipboardText() const = 0;
    virtual void SetClipboardText(const UnicodeString& text) = 0;
    // The size text takes in font as the platform draws it (a labelled edit sizes its label
    // by it).
    virtual TTextSize MeasureText(const TFont& font, const UnicodeString& text) const = 0;

protected:
    ~TWindowHost() = default;
};

// The host the controls run in: set by the host itself for as long as it exists (the
// application object), nullptr without one (the controls then run their events directly).
TWindowHost* WindowHost();
void SetWindowHost(TWindowHost* host);

// Runs an event handler through the host's dispatch guard, or directly without a host.
void DispatchEvent(const std::function<void()>& handler);
// For a backend's calls into the controls, which no exception may leave for the toolkit's
// event loop: runs call as DispatchEvent does, and writes what still escapes (possible only
// without a host) to stderr.
void Guarded(const std::function<void()>& call) noexcept;

// The host's answers, with what the controls assume without one: the desktops' input
// traits, an empty clipboard that keeps nothing, a text's size estimated from the font.
TInputTraits CurrentInputTraits();
UnicodeString ClipboardText();
void SetClipboardText(const UnicodeString& text);
TTextSize MeasureText(const TFont& font, const UnicodeString& text);
// The estimate: a width from the font's height, wide characters twice as wide.
TTextSize EstimateTextSize(const TFont& font, const UnicodeString& text);
