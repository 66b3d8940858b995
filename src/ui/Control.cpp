#include "ui/Control.h"

#include "ui/Application.h"

#include <algorithm>

TControl::~TControl()
{
    FPeer.reset();
    if (FParent) SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent)
{
    if (parent == FParent) return;
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (TFocusRecord* focus = FParent->WindowFocus(); focus && focus->ActiveControl() == this)
            focus->SetActiveControl(nullptr);
    }
    FParent = parent;
    if (FParent) FParent->FControls.push_back(this);
    if (FParentFont) FontChanged();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    FLeft = left;
    FTop = top;
    FWidth = width;
    FHeight = height;
    Changed(TChange::Bounds);
}

void TControl::SetVisible(bool visible)
{
    if (visible == FVisible) return;
    FVisible = visible;
    Changed(TChange::Visible);
}

void TControl::SetHint(UnicodeString hint)
{
    if (hint == FHint) return;
    FHint = std::move(hint);
    Changed(TChange::Hint);
}

void TControl::SetCaption(UnicodeString caption)
{
    if (caption == FCaption) return;
    FCaption = std::move(caption);
    Changed(TChange::Caption);
}

void TControl::SetColor(TColor color)
{
    if (color == FColor) return;
    FColor = color;
    Changed(TChange::Color);
}

const TFont& TControl::Font() const
{
    return FParentFont && FParent ? FParent->Font() : FFont;
}

void TControl::SetFont(const TFont& font)
{
    FFont = font;
    FParentFont = false;
    FontChanged();
}

void TControl::SetParentFont(bool parentFont)
{
    if (parentFont == FParentFont) return;
    FParentFont = parentFont;
    FontChanged();
}

void TControl::FontChanged() { Changed(TChange::Font); }

TFocusRecord* TControl::WindowFocus()
{
    for (TControl* c = this; c; c = c->FParent)
        if (auto* focus = dynamic_cast<TFocusRecord*>(c)) return focus;
    return nullptr;
}

void TControl::SetPeer(std::unique_ptr<TControlPeer> peer) { FPeer = std::move(peer); }

void TControl::Changed(TChange what)
{
    if (FPeer) FPeer->Changed(what);
}

void TControl::Fire(const TNotifyEvent& event)
{
    if (!event) return;
    for (const TControl* c = this; c; c = c->FParent)
        if (c->Loading()) return;
    DispatchEvent([&] { event(this); });
}

TWinControl::~TWinControl()
{
    for (TControl* child : std::vector<TControl*>(FControls)) child->SetParent(nullptr);
}

void TWinControl::SetTabStop(bool tabStop)
{
    if (tabStop == FTabStop) return;
    FTabStop = tabStop;
    Changed(TChange::TabStop);
}

bool TWinControl::CanFocus() const
{
    // A window that is not shown yet still hands the focus to its controls once it is.
    for (const TControl* c = this; c; c = c->Parent()) {
        if (dynamic_cast<const TFocusRecord*>(c)) return true;
        if (!c->Visible()) return false;
    }
    return true;
}

bool TWinControl::Focused()
{
    TFocusRecord* focus = WindowFocus();
    return focus && focus->ActiveControl() == this;
}

void TWinControl::SetFocus()
{
    if (TFocusRecord* focus = WindowFocus()) focus->SetActiveControl(this);
}

std::vector<TWinControl*> TWinControl::TabList() const
{
    std::vector<TWinControl*> list;
    for (TControl* c : FControls)
        if (auto* w = dynamic_cast<TWinControl*>(c)) list.push_back(w);
    std::stable_sort(list.begin(), list.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* child : FControls)
        if (child->ParentFont()) child->FontChanged();
}
