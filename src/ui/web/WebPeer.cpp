// The common part of the browser peers, and the factory that gives each control its peer.

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/PeerKinds.h"

TWebPeer::TWebPeer(TControl& control) : FControl(control) {}

TWebPeer::~TWebPeer()
{
    FListeners.clear();
    if (FElement) FElement.Remove();
}

void TWebPeer::Attach(TDomNode element, const TDomNode& parent)
{
    FElement = std::move(element);
    FElement.AddStyles("position: absolute; box-sizing: border-box; margin: 0");
    parent.Append(FElement);
}

void TWebPeer::Listen(const TDomNode& node, const char* type, std::function<void(const TDomEvent&)> handler,
                      bool capture)
{
    FListeners.push_back(std::make_unique<TDomListener>(node, type, std::move(handler), capture));
}

void TWebPeer::Changed(TChange what)
{
    if (FElement) Mirror(what);
}

void TWebPeer::MirrorAll()
{
    if (Focusable() && !FFocusWatched) {
        FFocusWatched = true;
        // The form learns where the focus went, as from every other backend.
        Listen(FocusElement(), "focus", [this](const TDomEvent&) {
            auto* win = dynamic_cast<TWinControl*>(&FControl);
            TForm* form = win ? ParentForm(*win) : nullptr;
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
            FocusElement().SetInt("tabIndex", win && win->TabStop() ? 0 : -1);
        }
        break;
    case TChange::Focus:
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

const TDomNode* PeerElement(const TControl& control)
{
    const auto* peer = dynamic_cast<const TWebPeer*>(control.Peer());
    return peer ? &peer->Element() : nullptr;
}

namespace {

const TDomNode* ContainerOf(const TControl* control)
{
    const auto* peer = control ? dynamic_cast<const TWebPeer*>(control->Peer()) : nullptr;
    return peer ? &peer->Container() : nullptr;
}

std::unique_ptr<TWebPeer> MakePeer(TControl& control)
{
    if (auto* form = dynamic_cast<TForm*>(&control)) return MakeFormPeer(*form);
    const TDomNode* parent = ContainerOf(control.Parent());
    if (!parent) return nullptr;  // a control on no shown form
    return WithPeerKind(control, [parent](auto& c) { return MakeChildPeer(c, *parent); });
}

void CreatePeersOf(TControl& control)
{
    if (!control.Peer()) {
        if (auto peer = MakePeer(control)) control.SetPeer(std::move(peer));
    }
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->Controls()) CreatePeersOf(*child);
}

}  // namespace

void CreatePeers(TForm& form) { CreatePeersOf(form); }
