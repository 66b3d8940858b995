// The common part of the browser peers.

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/Form.h"

TWebPeer::TWebPeer(TControl& control) : FControl(control) {}

// Drops the listeners, whose handlers capture this, before the element leaves the page.
TWebPeer::~TWebPeer()
{
    FListeners.clear();
    if (FElement) FElement.Remove();
}

void TWebPeer::Attach(TDomNode element, const TDomNode& parent)
{
    FElement = std::move(element);
    // Border-box sizing makes the width and height set from Bounds include the border: a 100px
    // panel with a 2px bevel stays 100px wide.
    FElement.AddStyles("position: absolute; box-sizing: border-box; margin: 0");
    parent.Append(FElement);
}

UnicodeString TWebPeer::PartKey(const char* part) const
{
    // A control without a name gives an empty key for every part. A control named "Panel1" asking
    // for "client" gets "Panel1.client".
    if (FControl.Name().IsEmpty()) return UnicodeString();
    return part ? FControl.Name() + u"." + UnicodeString::FromUtf8(part) : FControl.Name();
}

void TWebPeer::Listen(const TDomNode& node, const char* type, std::function<void(const TDomEvent&)> handler,
                      bool capture)
{
    FListeners.push_back(std::make_unique<TDomListener>(node, type, std::move(handler), capture));
}

void TWebPeer::Changed(TChange what)
{
    // FElement is empty until Attach, so a peer's constructor must call Attach before MirrorAll,
    // or nothing is mirrored.
    if (FElement) Mirror(what);
}

void TWebPeer::MirrorAll()
{
    // FFocusWatched keeps a second MirrorAll from adding a second focus listener.
    if (Focusable() && !FFocusWatched) {
        FFocusWatched = true;
        // The form learns where the focus went, as from every other backend.
        Listen(FocusElement(), "focus", [this](const TDomEvent&) {
            // Only a windowed control can become the form's active control; for any other control
            // form stays null and the focus is not reported.
            auto* win = dynamic_cast<TWinControl*>(&FControl);
            TForm* form = win ? ParentForm(*win) : nullptr;
            // Skipping the control that is already active keeps a focus the form itself caused,
            // through Mirror(Focus), from being reported back.
            if (form && form->ActiveControl() != win) Guarded([&] { form->UserFocusChanged(win); });
        });
    }
    for (TChange what : kMirrorOrder) Changed(what);
}

void TWebPeer::Mirror(TChange what)
{
    const TDomNode& e = FElement;
    switch (what) {
    case TChange::Bounds:
        e.SetStyle("left", Px(FControl.Left()));
        e.SetStyle("top", Px(FControl.Top()));
        e.SetStyle("width", Px(FControl.Width()));
        e.SetStyle("height", Px(FControl.Height()));
        break;
    case TChange::Visible:
        e.SetBool("hidden", !FControl.Visible());
        break;
    case TChange::Font:
        e.SetStyle("font", CssFont(FControl.Font()));
        e.SetStyle("color", CssColor(FControl.Font().Color));
        break;
    case TChange::TabStop:
        if (Focusable()) {
            const auto* win = dynamic_cast<const TWinControl*>(&FControl);
            // tabIndex 0 puts the element in the Tab order; -1 leaves it focusable by click only.
            FocusElement().SetInt("tabIndex", win && win->TabStop() ? 0 : -1);
        }
        break;
    case TChange::Focus:
        // Checking IsFocused first avoids focusing again, which would fire another focus event.
        if (Focusable() && !FocusElement().IsFocused()) FocusElement().Focus();
        break;
    case TChange::Hint:
        if (FControl.Hint().IsEmpty())
            FocusElement().RemoveAttr("aria-description");
        else
            FocusElement().SetAttr("aria-description", FControl.Hint());
        break;
    default:
        break;
    }
}

namespace {

TKeyInput KeyOf(const TDomEvent& e)
{
    static const struct {
        const char16_t* Name;
        TKey Key;
    } keys[] = {
        {u"Backspace", TKey::Backspace}, {u"Delete", TKey::Delete},   {u"Insert", TKey::Insert},
        {u"Enter", TKey::Enter},         {u"Escape", TKey::Escape},   {u"Tab", TKey::Tab},
        {u" ", TKey::Space},             {u"ArrowLeft", TKey::Left},  {u"ArrowRight", TKey::Right},
        {u"ArrowUp", TKey::Up},          {u"ArrowDown", TKey::Down},  {u"Home", TKey::Home},
        {u"End", TKey::End},             {u"PageUp", TKey::PageUp},   {u"PageDown", TKey::PageDown},
        {u"F4", TKey::F4},               {u"a", TKey::A},             {u"c", TKey::C},
        {u"v", TKey::V},                 {u"x", TKey::X},             {u"y", TKey::Y},
        {u"z", TKey::Z},
    };
    TKeyInput key;
    const UnicodeString value = e.String("key");
    std::u16string name(value.view());
    // A key that types names its character (one code point); the others have names of their
    // own ("Enter", "Dead", "Process" while an input method composes).
    const bool character = name.size() == 1 || (name.size() == 2 && IsHighSurrogate(name[0]) && IsLowSurrogate(name[1]));
    if (character) key.Text = value;
    // A letter arrives in upper case while Shift is held (Ctrl+Shift+Z).
    if (name.size() == 1 && name[0] >= u'A' && name[0] <= u'Z') name[0] = static_cast<char16_t>(name[0] - u'A' + u'a');
    // The names are distinct, so at most one entry matches. An unlisted name leaves Key at its
    // default.
    for (const auto& k : keys)
        if (name == k.Name) key.Key = k.Key;
    if (e.Bool("shiftKey")) key.Shift |= ssShift;
    if (e.Bool("ctrlKey")) key.Shift |= ssCtrl;
    if (e.Bool("altKey")) key.Shift |= ssAlt;
    if (e.Bool("metaKey")) key.Shift |= ssMeta;
    return key;
}

}  // namespace

bool OfferKey(const TDomEvent& e, const std::function<bool(const TKeyInput&)>& take)
{
    const TKeyInput key = KeyOf(e);
    // Keys such as "Shift" or "Dead" are neither listed nor characters, so they never reach take.
    if (key.Key == TKey::None && key.Text.IsEmpty()) return false;
    bool taken = false;
    Guarded([&] { taken = take(key); });
    // Only a taken key is kept from the browser; any other key keeps its default behaviour, such
    // as typing or moving on with Tab.
    if (taken) e.PreventDefault();
    return taken;
}
