#include "ui/Control.h"

#include "ui/Application.h"
#include "ui/Form.h"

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
        if (TForm* form = FParent->ParentForm(); form && form->ActiveControl() == this)
            form->SetActiveControl(nullptr);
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

TForm* TControl::ParentForm()
{
    for (TControl* c = this; c; c = c->FParent)
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

void TControl::SetPeer(std::unique_ptr<TControlPeer> peer) { FPeer = std::move(peer); }

void TControl::Changed(TChange what)
{
    if (FPeer) FPeer->Changed(what);
}

void TControl::Fire(const TNotifyEvent& event)
{
    if (!event || Loading()) return;
    if (TForm* form = ParentForm(); form && form->Loading()) return;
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
    for (const TControl* c = this; c; c = c->Parent()) {
        if (dynamic_cast<const TForm*>(c)) return true;
        if (!c->Visible()) return false;
    }
    return true;
}

bool TWinControl::Focused()
{
    TForm* form = ParentForm();
    return form && form->ActiveControl() == this;
}

void TWinControl::SetFocus()
{
    if (TForm* form = ParentForm()) form->SetActiveControl(this);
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
