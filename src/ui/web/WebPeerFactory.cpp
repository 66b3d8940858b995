// The factory of the browser backend: each control gets the peer of its exact kind.

#include "ui/web/WebPeers.h"

#include "ui/Form.h"
#include "ui/PeerKinds.h"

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
