#pragma once
// TRadioButton: sibling radio buttons under one parent are mutually exclusive. Checking one
// unchecks the others and raises its OnClick; only the checked one is a tab stop.

#include "ui/Control.h"
#include "ui/Input.h"

// The arrow keys, as a backend reports them.
enum class TArrowKey { Left, Up, Right, Down };

class TRadioButton : public TWinControl {
public:
    static constexpr const char* LayoutName = "TRadioButton";
    // TWinControl's properties, Checked and OnClick.
    static void DefineProperties(TLayoutProperties& properties);

    bool Checked() const { return FChecked; }
    // Checking raises OnClick (not while loading); unchecking raises nothing.
    void SetChecked(bool checked);

    TNotifyEvent OnClick;

    // User input, reported by the backend.
    // A click (mouse or space bar): checks the button if it is not checked yet.
    void UserClick();
    // An arrow key: moves the focus to the next (delta > 0) or previous sibling radio button
    // in tab order, wrapping around, and checks it. Returns the button that got the focus.
    TRadioButton* UserArrow(int delta);
    // An arrow key: Left and Up move to the previous button, Right and Down to the next.
    TRadioButton* UserArrow(TArrowKey key);

    // A key: the arrow keys (without modifiers) move to the neighbouring button as UserArrow
    // does, show the group again and give the new button the focus. Returns whether the
    // button took the key; Space is the widget's own click, reported as UserClick.
    bool UserKey(const TKeyInput& key);
    // Tells the peers of this button and of its sibling radio buttons to show Checked and
    // TabStop again, for a widget that may have changed its own check mark on a click.
    void RedrawGroup();

private:
    bool FChecked = false;
};
