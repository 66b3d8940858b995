// The factory that gives each control its peer, by the control's kind.

#include "ui/qt/QtPeers.h"

#include "ui/Form.h"
#include "ui/PeerKinds.h"

namespace {

QWidget* ContainerOf(const TControl* control)
{
    const auto* peer = control ? dynamic_cast<const TQtPeer*>(control->Peer()) : nullptr;
    return peer ? peer->Container() : nullptr;
}

std::unique_ptr<TQtPeer> MakePeer(TControl& control)
{
    if (auto* form = dynamic_cast<TForm*>(&control)) return MakeFormPeer(*form);
    QWidget* parent = ContainerOf(control.Parent());
    if (!parent) return nullptr;  // a control on no shown form
    return WithPeerKind(control, [parent](auto& c) { return MakeChildPeer(c, parent); });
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
