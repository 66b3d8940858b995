// The peer of a radio group: the captioned frame, a BS_GROUPBOX button.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/RadioGroup.h"
#include "ui/win32/Win32Convert.h"

namespace {

// Takes the shown sibling windows out of dc's clipping region (dc draws on window's client area).
void LeaveOutSiblings(HWND window, HDC dc)
{
    for (HWND w = GetWindow(GetParent(window), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w == window || !IsWindowVisible(w)) continue;
        RECT r;
        if (!GetWindowRect(w, &r)) continue;
        MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
        ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
    }
}

class TRadioGroupPeer : public TWin32Peer {
public:
    TRadioGroupPeer(TRadioGroup& group, HWND parent) : TWin32Peer(group)
    {
        HWND box = CreateChild(0, L"BUTTON", WideOf(group.Caption()), BS_GROUPBOX, parent);
        if (!box) throw Exception(u"The frame of a radio group could not be created.");
        Attach(box);
        MirrorAll();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // The frame leaves its inside to whatever lies below it, and the panel leaves out
        // its children: the frame fills it with the panel's colour. It lies above the
        // controls that follow it on the form (window order is the form's order), so it
        // leaves out the shown siblings over its rectangle, which paint themselves; clicks
        // pass through a group box to them.
        if (window == Window() && message == WM_ERASEBKGND) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const int saved = SaveDC(dc);
            LeaveOutSiblings(window, dc);
            const TColor back = Control().Parent() ? Control().Parent()->Color() : Control().Color();
            FillBackground(window, dc, back);
            if (saved) RestoreDC(dc, saved);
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
