#pragma once
// TRadioButton: sibling radio buttons under one parent are mutually exclusive. Checking one
// unchecks the others and raises its OnClick; only the checked one is a tab stop.

#include "ui/Control.h"

class TRadioButton : public TWinControl {
public:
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

private:
    bool FChecked = false;
};
