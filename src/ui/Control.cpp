/*
 * Implements the control tree. A control keeps a pointer to its parent, and the parent keeps a
 * non-owning list of its children. Each setter stores a value only when it differs and then tells
 * the peer through Changed. Fonts flow down to children whose ParentFont is set. Focus is read and
 * written through the nearest TFocusRecord, found by walking up the parents. DefineProperties
 * registers the setters that a layout calls by property name, and Fire keeps events silent while
 * anything on the chain is loading.
 */
#include "ui/Control.h"

#include "ui/LayoutClass.h"
#include "ui/WindowHost.h"

#include <algorithm>

TControl::~TControl()
{
    // The peer goes first, so the Font change that SetParent may raise below reaches no peer.
    FPeer.reset();
    // Detaching removes this control from the parent's list and from its window's active-control
    // record, so neither keeps a pointer to a destroyed control.
    if (FParent) SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent)
{
    // Setting the same parent again returns here, so a control is never listed twice in one
    // parent's FControls.
    if (parent == FParent) return;
    if (FParent) {
        auto& list = FParent->FControls;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // WindowFocus is looked up from the old parent, so the window being left clears its record
        // if this control held the focus there.
        if (TFocusRecord* focus = FParent->WindowFocus(); focus && focus->ActiveControl() == this)
            focus->SetActiveControl(nullptr);
    }
    FParent = parent;
    // The control is appended, so it comes after its existing siblings in Controls() and, at equal
    // TabOrder, in TabList().
    if (FParent) FParent->FControls.push_back(this);
    // An inheriting control may now resolve to a different font: the new parent's, or its own
    // FFont when the parent is nullptr.
    if (FParentFont) FontChanged();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    // Every Set* for place or size funnels here, so only a real change reaches the peer;
    // SetLeft(10) on a control already at 10 sends nothing.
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
    // This resolves recursively, so a chain of inheriting controls ends at the first ancestor with
    // its own font. A control with ParentFont set but no parent falls back to its own FFont.
    return FParentFont && FParent ? FParent->Font() : FFont;
}

void TControl::SetFont(const TFont& font)
{
    // This has no equality check, so every assignment notifies. Clearing ParentFont stops later
    // font changes on the parent from reaching this control.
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

// The base version tells only this control's peer; TWinControl's override passes the change on to
// inheriting children.
void TControl::FontChanged() { Changed(TChange::Font); }

TFocusRecord* TControl::WindowFocus()
{
    // The walk starts at the control itself, so a form, being a TFocusRecord, finds its own
    // record.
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
    // Any loading ancestor suppresses the event: a button on a form that is being read from a
    // layout raises nothing, even with its own Loading flag clear.
    for (const TControl* c = this; c; c = c->FParent)
        if (c->Loading()) return;
    DispatchEvent([&] { event(this); });
}

TWinControl::~TWinControl()
{
    // The loop iterates a copy, because each SetParent(nullptr) erases that child from FControls.
    // The children are detached here, not deleted.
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
        // A hidden control between this one and the window blocks the focus, and that includes
        // this control itself.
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
    // A stable sort keeps the order of addition among equal TabOrder values. Two controls left at
    // the default of -1 stay in the order added, ahead of any control with an order of 0 or more.
    std::stable_sort(list.begin(), list.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    return list;
}

void TWinControl::FontChanged()
{
    TControl::FontChanged();
    // Only inheriting children are told. A windowed child's override carries the change further
    // down, while a child with its own font ends that branch.
    for (TControl* child : FControls)
        if (child->ParentFont()) child->FontChanged();
}

namespace {

// A font property: the control's font with one field changed, which sets it apart from its
// parent's.
template <class F>
void SetFontField(TControl& c, F change)
{
    // The copy starts from the effective font. On an inheriting control, a Font.Height entry keeps
    // the parent's name and colour, changes only the height, and then SetFont clears ParentFont.
    TFont f = c.Font();
    change(f);
    c.SetFont(f);
}

}  // namespace

void TControl::DefineProperties(TLayoutProperties& p)
{
    // The coordinates go one at a time through SetBounds, so a peer present during loading gets
    // one Bounds change for each entry.
    p.Add<TControl>("Left", [](TControl& c, const TLayoutValue& v) { c.SetLeft(v.AsInt()); });
    p.Add<TControl>("Top", [](TControl& c, const TLayoutValue& v) { c.SetTop(v.AsInt()); });
    p.Add<TControl>("Width", [](TControl& c, const TLayoutValue& v) { c.SetWidth(v.AsInt()); });
    p.Add<TControl>("Height", [](TControl& c, const TLayoutValue& v) { c.SetHeight(v.AsInt()); });
    p.Add<TControl>("Visible", [](TControl& c, const TLayoutValue& v) { c.SetVisible(v.AsBool()); });
    p.Add<TControl>("Caption", [](TControl& c, const TLayoutValue& v) { c.SetCaption(v.AsCaption()); });
    p.Add<TControl>("Hint", [](TControl& c, const TLayoutValue& v) { c.SetHint(v.AsCaption()); });
    p.Add<TControl>("Color", [](TControl& c, const TLayoutValue& v) { c.SetColor(v.AsColor()); });
    // Order of entries matters. A ParentFont entry read after a Font.* entry sets the flag again,
    // and Font() then ignores the stored font.
    p.Add<TControl>("ParentFont", [](TControl& c, const TLayoutValue& v) { c.SetParentFont(v.AsBool()); });
    p.Add<TControl>("Font.Name", [](TControl& c, const TLayoutValue& v) {
        const UnicodeString& name = v.AsString();
        SetFontField(c, [&](TFont& f) { f.Name = name; });
    });
    p.Add<TControl>("Font.Height", [](TControl& c, const TLayoutValue& v) {
        const int h = v.AsInt();
        SetFontField(c, [&](TFont& f) { f.Height = h; });
    });
    p.Add<TControl>("Font.Color", [](TControl& c, const TLayoutValue& v) {
        const TColor color = v.AsColor();
        SetFontField(c, [&](TFont& f) { f.Color = color; });
    });
    p.Add<TControl>("Font.Charset", [](TControl& c, const TLayoutValue& v) {
        static const std::map<std::string, std::uint8_t, std::less<>> names = {
            {"ANSI_CHARSET", 0}, {"DEFAULT_CHARSET", kDefaultCharset}, {"SHIFTJIS_CHARSET", 128}};
        const std::uint8_t charset = v.AsEnum(names);
        SetFontField(c, [&](TFont& f) { f.Charset = charset; });
    });
    p.Add<TControl>("Font.Style", [](TControl& c, const TLayoutValue& v) {
        static const std::map<std::string, TFontStyle, std::less<>> names = {
            {"fsBold", TFontStyle::fsBold}, {"fsItalic", TFontStyle::fsItalic},
            {"fsUnderline", TFontStyle::fsUnderline}, {"fsStrikeOut", TFontStyle::fsStrikeOut}};
        TFontStyles styles = 0;
        // Each named style is ORed in, so an empty set gives 0, meaning no style.
        for (const TFontStyle style : v.AsSetOf(names)) styles |= static_cast<TFontStyles>(style);
        SetFontField(c, [&](TFont& f) { f.Style = styles; });
    });
}

void TWinControl::DefineProperties(TLayoutProperties& p)
{
    TControl::DefineProperties(p);
    // SetTabOrder only stores the value and sends no Changed; TabList reads it on demand.
    p.Add<TWinControl>("TabOrder", [](TWinControl& c, const TLayoutValue& v) { c.SetTabOrder(v.AsInt()); });
    p.Add<TWinControl>("TabStop", [](TWinControl& c, const TLayoutValue& v) { c.SetTabStop(v.AsBool()); });
}
