#pragma once
// The neutral records a backend makes of its platform's input before a control decides what
// it means: a key with its modifiers and the text the keyboard gives it, the wheel in
// fractions of a notch. Committed and pasted texts travel as plain strings of UTF-16 code
// units, as the platform hands them over. A backend maps; it never decides what a key does,
// whether it types, or which modifier is the command key.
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

// Modifier flags, as the keyboard has them: Meta is the Super or Windows key, ⌘ on a Mac.
// Which of them is the command key is the controls' decision (CommandChord).
enum TShiftFlag : unsigned {
    ssShift = 1u << 0,
    ssCtrl = 1u << 1,
    ssAlt = 1u << 2,
    ssMeta = 1u << 3,
};

struct TKeyInput {
    TKey Key = TKey::None;
    unsigned Shift = 0;
    // What the key types as the platform's keyboard layout gives it with these modifiers
    // (a letter, "€" for AltGr+E, a character outside the BMP as its two units); empty for a
    // key that types nothing. Whether it is typed is the control's decision (ChordTypes).
    UnicodeString Text;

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
    // The command key is ⌘ (Meta), as on Apple's systems: a chord with it means what the
    // same chord with Ctrl means elsewhere, Ctrl's own chords are the system's, and Option
    // (Alt) types the characters of the keyboard's other level. Elsewhere Meta (Super, the
    // Windows key) is the desktop's: a chord with it is no command and types nothing.
    bool MetaIsCommand = false;
};

// The chord as the controls' commands read it: on a platform whose command key is ⌘, ⌘ as
// Ctrl, and a chord with Ctrl itself (or Option+Backspace, the word deletion there) as no
// key of theirs (TKey::None); elsewhere a chord with Meta as no key of theirs.
TKeyInput CommandChord(const TKeyInput& key, const TInputTraits& traits);
// Whether key types its text: it has a character to type (no control character; half of a
// surrogate pair counts, as the other half follows), and its chord has neither Ctrl nor Alt,
// or both (AltGr, which Windows reports as Ctrl+Alt); never with Meta. On a platform whose
// command key is ⌘: neither Ctrl nor ⌘, Option may be held.
bool ChordTypes(const TKeyInput& key, const TInputTraits& traits);

// What a scale draws: the double-size picture from 1.25 on. At 125 % the single picture,
// stretched, smears its hairlines over two device pixels; the double one, shrunk to 62.5 %, keeps
// them sharp and costs no more to paint. Every backend asks this one function.
bool UseDoubleSizePicture(double devicePixelRatio);

// Whether a key the controls did not take may still go on to the platform's widget, which
// handles it as it does (moves the caret, copies, closes its list on Enter): only when its
// text types nothing there. A widget never types a text the controls did not.
bool LeftToWidget(const TKeyInput& key);

// A text as it may enter a one-line field: control characters (line breaks, tabs, escapes)
// and halves of surrogate pairs without their other half dropped, and, where asciiForms,
// full-width Latin letters and digits (as a Japanese input method in full-width mode commits
// them) turned into their ASCII forms.
UnicodeString CleanTypedText(const UnicodeString& text, bool asciiForms);
