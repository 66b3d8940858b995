// The peer of any other windowed control: a plain block, so that its children still show.

#include "ui/web/WebPeers.h"

namespace {

class TContainerPeer : public TWebPeer {
public:
    TContainerPeer(TWinControl& control, const TDomNode& parent) : TWebPeer(control)
    {
        Attach(TDomNode::Create("div"), parent);
        MirrorAll();
    }
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TWinControl& control, const TDomNode& parent)
{
    return std::make_unique<TContainerPeer>(control, parent);
}
