// The peer of a radio group: the captioned frame, a BS_GROUPBOX button.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/RadioGroup.h"
#include "ui/win32/Win32Convert.h"

namespace {

class TRadioGroupPeer : public TWin32Peer {
public:
    TRadioGroupPeer(TRadioGroup& group, HWND parent) : TWin32Peer(group)
    {
        HWND box = CreateChild(0, L"BUTTON", WideOf(group.Caption()), WS_CLIPSIBLINGS | BS_GROUPBOX, parent);
        if (!box) throw Exception(u"The frame of a radio group could not be created.");
        Attach(box);
        MirrorAll();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // The frame leaves its inside to whatever lies below it, and the panel leaves out
        // its children: the frame fills it with the panel's colour. It lies below the
        // controls over its rectangle and, clipped by them, does not paint over them.
        if (window == Window() && message == WM_ERASEBKGND) {
            const TColor back = Control().Parent() ? Control().Parent()->Color() : Control().Color();
            FillBackground(window, reinterpret_cast<HDC>(wParam), back);
            result = 1;
            return true;
        }
        return TWin32Peer::Message(window, message, wParam, lParam, result);
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Caption)
            SetWindowTextIfDifferent(Window(), Control().Caption());
        else
            TWin32Peer::Mirror(what);
    }
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TRadioGroup& group, HWND parent)
{
    return std::make_unique<TRadioGroupPeer>(group, parent);
}
