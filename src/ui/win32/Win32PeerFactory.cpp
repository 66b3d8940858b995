// The factory that gives each control its peer: a form its window, every other control the
// peer of its exact kind (ui/PeerKinds.h), made in the form's order.

#include "ui/win32/Win32Peers.h"

#include "ui/Form.h"
#include "ui/PeerKinds.h"

#include <algorithm>
#include <memory>

namespace {

HWND ContainerOf(const TControl* control)
{
    const auto* peer = control ? dynamic_cast<const TWin32Peer*>(control->Peer()) : nullptr;
    return peer ? peer->Container() : nullptr;
}

std::unique_ptr<TWin32Peer> MakePeer(TControl& control, const std::shared_ptr<TWin32Shared>& shared)
{
    if (auto* form = dynamic_cast<TForm*>(&control)) return MakeFormPeer(*form, shared);
    HWND parent = ContainerOf(control.Parent());
    if (!parent) return nullptr;  // a control on no shown form
    return WithPeerKind(control, [parent](auto& c) { return MakeChildPeer(c, parent); });
}

void CreatePeersOf(TControl& control, const std::shared_ptr<TWin32Shared>& shared);

// Window order follows the form's order: a screen reader reads the windows in that order and
// names an edit by the static text just before it, and Tab goes through them in it. The
// system puts a new child window below its siblings, so the children are made from the
// first to the last and each lies where it belongs without being moved. Only a child made
// after a later sibling already had its window is moved, to just below the nearest earlier
// sibling's window. (Of the siblings that overlap, a group box lets the controls over it show
// through, and of the two drawings one is hidden.)
void CreateChildPeers(TWinControl& parent, const std::shared_ptr<TWin32Shared>& shared)
{
    const auto& children = parent.Controls();
    for (size_t i = 0; i < children.size(); ++i) {
        TControl& child = *children[i];
        if (!child.Peer()) {
            if (auto peer = MakePeer(child, shared)) {
                HWND window = peer->Window();
                child.SetPeer(std::move(peer));
                const auto hasWindow = [](const TControl* c) { return PeerWindow(*c) != nullptr; };
                if (window && std::any_of(children.begin() + static_cast<std::ptrdiff_t>(i) + 1, children.end(), hasWindow)) {
                    HWND after = HWND_TOP;
                    for (size_t j = i; j-- > 0 && after == HWND_TOP;)
                        if (HWND w = PeerWindow(*children[j])) after = w;
                    SetWindowPos(window, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                }
            }
        }
        CreatePeersOf(child, shared);
    }
}

void CreatePeersOf(TControl& control, const std::shared_ptr<TWin32Shared>& shared)
{
    if (!control.Peer() && !control.Parent()) {
        if (auto peer = MakePeer(control, shared)) control.SetPeer(std::move(peer));
    }
    if (auto* win = dynamic_cast<TWinControl*>(&control)) CreateChildPeers(*win, shared);
}

}  // namespace

void CreatePeers(TForm& form, const std::shared_ptr<TWin32Shared>& shared) { CreatePeersOf(form, shared); }
