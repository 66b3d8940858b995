#pragma once
// TRadioGroup: a captioned frame. Buttons of its own are not needed here; controls that lie
// over its rectangle are drawn inside the frame.

#include "ui/Control.h"

class TRadioGroup : public TWinControl {
public:
    // A layout sets TWinControl's properties on it.
    static constexpr const char* LayoutName = "TRadioGroup";
    bool CanFocus() const override { return false; }
};
