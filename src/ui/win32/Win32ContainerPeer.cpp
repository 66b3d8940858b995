// The peer of any other windowed control: a plain container, so that its children still show.

#include "ui/win32/Win32Peers.h"

#include "ui/Control.h"

namespace {

class TContainerPeer : public TWin32Peer {
public:
    TContainerPeer(TWinControl& control, HWND parent) : TWin32Peer(control)
    {
        // The window is the library's own child window, with WS_CLIPCHILDREN so that its painting
        // leaves its children's areas alone, and WS_EX_CONTROLPARENT, which marks it as holding
        // controls of its own for keyboard navigation.
        Attach(CreateOwnWindow(*this, TWindowKind::Child, WS_CHILD | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent));
        MirrorAll();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // The background is filled here with the control's colour. Returning 1 tells the system
        // that it is erased, so no default handling paints over it.
        if (window == Window() && message == WM_ERASEBKGND) {
            FillBackground(window, reinterpret_cast<HDC>(wParam), Control().Color());
            result = 1;
            return true;
        }
        return TWin32Peer::Message(window, message, wParam, lParam, result);
    }
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TWinControl& control, HWND parent)
{
    return std::make_unique<TContainerPeer>(control, parent);
}
