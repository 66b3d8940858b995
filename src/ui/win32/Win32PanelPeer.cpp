// The peer of a panel: a child window of the program's own class that draws its bevel and
// caption.

#include "ui/win32/Win32Peers.h"

#include "ui/Panel.h"
#include "ui/win32/Win32Convert.h"

namespace {

// One bevel, width pixels wide, inside rect; rect shrinks by what it takes.
void DrawBevel(HDC dc, RECT& rect, TBevelCut cut, int width)
{
    if (cut == TBevelCut::bvNone) return;
    if (cut == TBevelCut::bvSpace) {
        InflateRect(&rect, -width, -width);
        return;
    }
    const UINT edge = cut == TBevelCut::bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER;
    // BF_ADJUST shrinks rect by one pixel on each side per drawn edge, so the loop takes width
    // pixels per side, e.g. width 3 turns a 10x10 rect into 4x4; it stops early once rect is
    // empty.
    for (int i = 0; i < width && rect.right > rect.left && rect.bottom > rect.top; ++i)
        DrawEdge(dc, &rect, edge, BF_RECT | BF_ADJUST);
}

class TPanelPeer : public TWin32Peer {
public:
    TPanelPeer(TPanel& panel, HWND parent) : TWin32Peer(panel), FPanel(panel)
    {
        // MirrorAll runs before the window is first painted, so it only sets state and invalidates
        // nothing.
        Attach(CreateOwnWindow(*this, TWindowKind::Child, WS_CHILD | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent));
        MirrorAll();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Only the panel's own window is handled here; a message for any other window goes on
        // unhandled.
        if (window != Window()) return false;
        switch (message) {
        case WM_ERASEBKGND:
            FillBackground(window, reinterpret_cast<HDC>(wParam), FPanel.Color());
            // A nonzero result tells the system the background is erased.
            result = 1;
            return true;
        case WM_PAINT:
            PaintWindow(window, [this](HDC dc) { Paint(dc); });
            result = 0;
            return true;
        case WM_PRINTCLIENT:
            // Themed controls ask for the background they stand on.
            FillBackground(window, reinterpret_cast<HDC>(wParam), FPanel.Color());
            Paint(reinterpret_cast<HDC>(wParam));
            result = 0;
            return true;
        default:
            return TWin32Peer::Message(window, message, wParam, lParam, result);
        }
    }

protected:
    // A caption change only needs a repaint, since Paint draws the caption itself.
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Caption:
            Invalidate(Window());
            break;
        case TChange::Bounds:
            TWin32Peer::Mirror(what);
            Invalidate(Window());  // the bevel settings report themselves as Bounds
            break;
        default:
            TWin32Peer::Mirror(what);
            break;
        }
    }

private:
    void Paint(HDC dc)
    {
        RECT rect;
        GetClientRect(Window(), &rect);
        // Both bevels use the same scaled width; the outer one is drawn first, so the inner one
        // lands inside it, and the caption is centred in whatever rect remains.
        const int bevel = Scaled(FPanel.BevelWidth(), Dpi());
        DrawBevel(dc, rect, FPanel.BevelOuter(), bevel);
        DrawBevel(dc, rect, FPanel.BevelInner(), bevel);
        if (FPanel.Caption().IsEmpty()) return;
        HGDIOBJ old = SelectObject(dc, FontHandle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, MapColor(FPanel.Font().Color));
        // DT_NOPREFIX draws '&' as it stands instead of underlining the next character.
        DrawTextW(dc, WideOf(FPanel.Caption()), FPanel.Caption().Length(), &rect,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        // Puts the device context's previous font back after drawing.
        SelectObject(dc, old);
    }

    TPanel& FPanel;
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TPanel& panel, HWND parent)
{
    return std::make_unique<TPanelPeer>(panel, parent);
}
