/*
 * Keeps sibling radio buttons mutually exclusive and turns clicks and arrow keys into checks.
 * SetChecked is where the checked state changes: it clears any other checked sibling, tells the
 * peers, then raises OnClick. UserArrow walks the focusable radio buttons in tab order, and
 * UserKey adds the group redraw and the focus move.
 */
#include "ui/RadioButton.h"

#include "ui/LayoutClass.h"
#include "ui/WindowHost.h"

#include <algorithm>

void TRadioButton::SetChecked(bool checked)
{
    // An unchanged value returns at once, so checking a checked button raises no second OnClick.
    if (checked == FChecked) return;
    FChecked = checked;
    SetTabStop(checked);
    if (checked && Parent()) {
        for (TControl* sibling : Parent()->Controls()) {
            auto* other = dynamic_cast<TRadioButton*>(sibling);
            if (other && other != this && other->FChecked) {
                // The sibling is cleared on its field, so its tab stop and its peer are updated
                // here by hand.
                other->FChecked = false;
                other->SetTabStop(false);
                other->Changed(TChange::Checked);
            }
        }
    }
    Changed(TChange::Checked);
    if (checked) Fire(OnClick);
}

void TRadioButton::UserClick()
{
    SetFocus();
    if (!FChecked) SetChecked(true);
}

TRadioButton* TRadioButton::UserArrow(int delta)
{
    if (!Parent() || delta == 0) return this;
    std::vector<TRadioButton*> group;
    for (TWinControl* w : Parent()->TabList())
        if (auto* r = dynamic_cast<TRadioButton*>(w); r && r->CanFocus()) group.push_back(r);
    const auto it = std::find(group.begin(), group.end(), this);
    // A button that cannot take the focus is not in the group, so it stays where it is.
    if (it == group.end()) return this;
    const int n = static_cast<int>(group.size());
    const int here = static_cast<int>(it - group.begin());
    const int step = delta > 0 ? 1 : -1;
    // Wraps both ways: with n = 3, here = 0 and a step of -1, ((-1 % 3) + 3) % 3 = 2, the last
    // button.
    TRadioButton* target = group[static_cast<size_t>(((here + step) % n + n) % n)];
    target->UserClick();
    return target;
}

TRadioButton* TRadioButton::UserArrow(TArrowKey key)
{
    return UserArrow(key == TArrowKey::Left || key == TArrowKey::Up ? -1 : +1);
}

bool TRadioButton::UserKey(const TKeyInput& typed)
{
    const TKeyInput key = CommandChord(typed, CurrentInputTraits());
    // A key that comes with a modifier is not taken and goes back to the caller.
    if (!key.None()) return false;
    TArrowKey arrow;
    switch (key.Key) {
    case TKey::Left: arrow = TArrowKey::Left; break;
    case TKey::Up: arrow = TArrowKey::Up; break;
    case TKey::Right: arrow = TArrowKey::Right; break;
    case TKey::Down: arrow = TArrowKey::Down; break;
    default: return false;
    }
    TRadioButton* target = UserArrow(arrow);
    // The whole group is shown again, because the widgets may have changed their own check marks.
    target->RedrawGroup();
    target->SetFocus();
    return true;
}

void TRadioButton::RedrawGroup()
{
    if (!Parent()) return;
    for (TControl* sibling : Parent()->Controls()) {
        if (!dynamic_cast<TRadioButton*>(sibling)) continue;
        sibling->Changed(TChange::Checked);
        sibling->Changed(TChange::TabStop);
    }
}

void TRadioButton::DefineProperties(TLayoutProperties& p)
{
    TWinControl::DefineProperties(p);
    p.Add<TRadioButton>("Checked", [](TRadioButton& c, const TLayoutValue& v) { c.SetChecked(v.AsBool()); });
    p.AddEvent("OnClick", &TRadioButton::OnClick);
}
