// Compiled, not run: a backend whose factory lacks an overload for a listed kind must not
// compile (the test command compiles this file with NEJI_LEAVE_OUT_COMBO and expects an error),
// and one that has them all compiles.
#include "ui/PeerKinds.h"

#include <memory>

struct TCheckPeer {};
struct TCheckParent {};

std::unique_ptr<TCheckPeer> MakeChildPeer(TPanel&, const TCheckParent&) { return nullptr; }
std::unique_ptr<TCheckPeer> MakeChildPeer(TImage&, const TCheckParent&) { return nullptr; }
std::unique_ptr<TCheckPeer> MakeChildPeer(TRadioGroup&, const TCheckParent&) { return nullptr; }
std::unique_ptr<TCheckPeer> MakeChildPeer(TRadioButton&, const TCheckParent&) { return nullptr; }
#ifndef NEJI_LEAVE_OUT_COMBO
std::unique_ptr<TCheckPeer> MakeChildPeer(TComboBox&, const TCheckParent&) { return nullptr; }
#endif
std::unique_ptr<TCheckPeer> MakeChildPeer(TLabeledEdit&, const TCheckParent&) { return nullptr; }
// A catch-all for containers, which a combo box would silently get without the check.
std::unique_ptr<TCheckPeer> MakeChildPeer(TWinControl&, const TCheckParent&) { return nullptr; }

std::unique_ptr<TCheckPeer> Make(TControl& control)
{
    const TCheckParent parent;
    return WithPeerKind(control, [&parent](auto& c) { return MakeChildPeer(c, parent); });
}
