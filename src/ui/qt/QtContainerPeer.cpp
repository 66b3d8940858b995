// The peer of any other windowed control: a plain container, so that its children still show.

#include "ui/qt/QtPeers.h"

#include "ui/Control.h"

namespace {

class TContainerPeer : public TQtPeer {
public:
    TContainerPeer(TWinControl& control, QWidget* parent) : TQtPeer(control)
    {
        Attach(new QWidget(parent));
        MirrorAll();
    }
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TWinControl& control, QWidget* parent)
{
    return std::make_unique<TContainerPeer>(control, parent);
}
