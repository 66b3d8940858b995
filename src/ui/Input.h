#pragma once
// The neutral records a backend makes of its platform's input before a control decides what
// it means: a key with its modifiers, a wheel step. Typed, committed and pasted texts travel as
// plain strings. A backend maps; it never decides what a key does.
//
// Also the few facts about a platform's input that the controls cannot know themselves
// (TInputTraits): where a platform must behave differently, the control reads its trait and
// decides, so that the difference is declared once and not an accident of one peer.

#include "base/UnicodeString.h"

#include <cstdint>

// The keys the controls give a meaning to. Letters are those of the command shortcuts; a
// printable character arrives as text instead.
enum class TKey : std::uint8_t {
    None,  // any other key: the platform's widget does with it what it does
    Backspace,
    Delete,
    Insert,
    Enter,
    Escape,
    Tab,
    Space,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    F4,
    A,
    C,
    V,
    X,
    Y,
    Z,
};

// Modifier flags. A platform's command key (Ctrl, or ⌘ in a browser on a Mac) is Ctrl.
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssCtrl = 1u << 1,
    ssAlt = 1u << 2,
};

struct TKeyInput {
    TKey Key = TKey::None;
    unsigned Shift = 0;

    bool Only(unsigned flags) const { return Shift == flags; }
    bool None() const { return Shift == 0; }
};

struct TInputTraits {
    // The open list of a combo box is the platform's own widget, which moves its highlight by
    // the keys and reports it (the desktop toolkits). Otherwise the control moves it (a page).
    bool NativeList = true;
    // The mouse wheel over a focused combo box steps through its entries (the desktops). A
    // page scrolls instead: a visitor who scrolls past the box should not change its size.
    bool WheelSteps = true;
    // The platform raises its own clipboard events for the cut and paste keys and hands the
    // text over with them (a page, whose clipboard can only be read inside such an event).
    // Otherwise the control reads and writes the clipboard through the backend.
    bool ClipboardEvents = false;
    // Tab past a window's last tab stop (Shift+Tab before its first) leaves it, for the rest
    // of what the platform shows (a page inside a browser). Otherwise the walk wraps around.
    bool TabLeavesAtEnds = false;
};

// What a scale draws: the double-size picture from 1.25 on. At 125 % the single picture,
// stretched, smears its hairlines over two device pixels; the double one, shrunk to 62.5 %, keeps
// them sharp and costs no more to paint. Every backend asks this one function.
bool UseDoubleSizePicture(double devicePixelRatio);

// A text as it may enter a one-line field: control characters (line breaks, tabs, escapes)
// dropped, and, where asciiForms, full-width Latin letters and digits (as a Japanese input
// method in full-width mode commits them) turned into their ASCII forms.
UnicodeString CleanTypedText(const UnicodeString& text, bool asciiForms);
