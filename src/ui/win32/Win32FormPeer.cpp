// The peer of a form: a top-level window of the program's own class.

#include "ui/win32/Win32Peers.h"

#include "ui/Form.h"
#include "ui/win32/Win32Convert.h"

#include <utility>
#include <vector>

namespace {

// While a form's activation handler runs, the windows on it are not drawn: what the
// handler changes (label texts and sizes, which picture shows) is painted once with the rest
// of the window, not as each change is made, which for a static label means painting it at
// once. A message box opened meanwhile (an error in the handler) first has the window drawn
// again, so that the box does not stand over an empty window.
class TDrawingPause final : public TWin32Shared::TPause {
public:
    TDrawingPause(HWND form, TWin32Shared& shared) : FForm(form), FShared(shared)
    {
        for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child)) FChildren.push_back(child);
        for (HWND child : FChildren) SendMessageW(child, WM_SETREDRAW, FALSE, 0);
        FShared.PauseStarted(*this);
    }
    ~TDrawingPause()
    {
        Resume();
        FShared.PauseEnded(*this);
    }
    TDrawingPause(const TDrawingPause&) = delete;
    TDrawingPause& operator=(const TDrawingPause&) = delete;

    void Resume() override
    {
        if (std::exchange(FResumed, true)) return;
        for (HWND child : FChildren)
            if (IsWindow(child)) SendMessageW(child, WM_SETREDRAW, TRUE, 0);
        if (!FChildren.empty() && IsWindow(FForm))
            RedrawWindow(FForm, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

private:
    HWND FForm;
    TWin32Shared& FShared;
    std::vector<HWND> FChildren;
    bool FResumed = false;
};

// Every control on parent is scaled again for the DPI its form is now shown at.
void RescaleControls(TWinControl& parent)
{
    for (TControl* child : parent.Controls()) {
        if (auto* peer = dynamic_cast<TWin32Peer*>(child->Peer())) peer->Rescale();
        if (auto* win = dynamic_cast<TWinControl*>(child)) RescaleControls(*win);
    }
}

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;

class TFormPeer : public TWin32Peer {
public:
    TFormPeer(TForm& form, std::shared_ptr<TWin32Shared> shared)
        : TWin32Peer(form), FForm(form), FShared(std::move(shared))
    {
        Attach(CreateOwnWindow(*this, TWindowKind::Form, kStyle, kExStyle, nullptr));
        SetFormDpi(Window(), MonitorDpiOf(Window()));
        MirrorAll();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (window != Window()) return false;
        switch (message) {
        case WM_ACTIVATE:
            if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
                // The focus goes back to the control that had it, as in a dialog; the
                // system's default would give it to the frame window itself.
                RestoreFocus();
                TDrawingPause pause(window, *FShared);
                Guarded([&] { FForm.UserActivated(); });
            }
            result = 0;
            return true;
        case WM_SETFOCUS:
            RestoreFocus();
            result = 0;
            return true;
        case WM_CLOSE:
            // The form decides whether and how it closes; the window is not destroyed here.
            Guarded([&] { FForm.UserClose(); });
            result = 0;
            return true;
        case WM_ERASEBKGND:
            FillBackground(window, reinterpret_cast<HDC>(wParam), FForm.Color());
            result = 1;
            return true;
        case WM_DPICHANGED:
            // Moved to a monitor of another DPI: everything is scaled for it, and the window
            // takes the rectangle the system suggests, which keeps it under the mouse.
            DpiChanged(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            result = 0;
            return true;
        default:
            return TWin32Peer::Message(window, message, wParam, lParam, result);
        }
    }

protected:
    void Mirror(TChange what) override
    {
        HWND w = Window();
        switch (what) {
        case TChange::Bounds: {
            // Width and Height of a form are its client size: the frame is added around it.
            const int dpi = Dpi();
            RECT rect{0, 0, Scaled(FForm.ClientWidth(), dpi), Scaled(FForm.ClientHeight(), dpi)};
            AdjustWindowRectForDpi(rect, kStyle, kExStyle, dpi);
            UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
            const bool move = FForm.Position() == TPosition::poDesigned && FPlaced;
            if (!move) flags |= SWP_NOMOVE;
            RECT now;
            if (!move && GetWindowRect(w, &now) && now.right - now.left == rect.right - rect.left &&
                now.bottom - now.top == rect.bottom - rect.top)
                break;  // the window was made at this size
            SetWindowPos(w, nullptr, FForm.Left(), FForm.Top(), rect.right - rect.left, rect.bottom - rect.top, flags);
            break;
        }
        case TChange::Caption:
            SetWindowTextIfDifferent(w, FForm.Caption());
            break;
        case TChange::Color:
            Invalidate(w);
            break;
        case TChange::Visible:
            if (!FForm.Visible()) {
                ShowWindow(w, SW_HIDE);
                break;
            }
            if (!FPlaced) {
                Place();
                // The first show takes the way the process was started (minimised,
                // maximised) where the starter asked for one.
                const int command = FShared->TakeStartShowCommand();
                if (FForm.WindowState() == TWindowState::wsNormal) {
                    ShowWindow(w, command);
                    break;
                }
            }
            switch (FForm.WindowState()) {
            case TWindowState::wsMinimized: ShowWindow(w, SW_SHOWMINIMIZED); break;
            case TWindowState::wsMaximized: ShowWindow(w, SW_SHOWMAXIMIZED); break;
            case TWindowState::wsNormal: ShowWindow(w, SW_SHOWNORMAL); break;
            }
            break;
        case TChange::Font:
            TWin32Peer::Mirror(what);
            break;
        default:
            break;
        }
    }

private:
    void DpiChanged(int dpi, const RECT* suggested)
    {
        HWND w = Window();
        if (dpi > 0 && dpi != Dpi()) {
            SetFormDpi(w, dpi);
            RescaleControls(FForm);
        }
        if (suggested)
            SetWindowPos(w, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    void RestoreFocus()
    {
        TWinControl* active = FForm.ActiveControl();
        if (!active) {
            Guarded([&] { FForm.SelectFirst(); });
            return;
        }
        if (auto* peer = dynamic_cast<TWin32Peer*>(active->Peer()); peer && peer->FocusWindow())
            SetFocus(peer->FocusWindow());
    }

    // Before the window first appears: poDefaultPosOnly leaves the place to the system (the
    // window was created at CW_USEDEFAULT), poScreenCenter centres it on the work area.
    void Place()
    {
        FPlaced = true;
        HWND w = Window();
        RECT frame;
        GetWindowRect(w, &frame);
        if (FForm.Position() == TPosition::poDesigned) {
            SetWindowPos(w, nullptr, FForm.Left(), FForm.Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (FForm.Position() == TPosition::poScreenCenter) {
            RECT area;
            if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) {
                const int width = frame.right - frame.left, height = frame.bottom - frame.top;
                SetWindowPos(w, nullptr, area.left + (area.right - area.left - width) / 2,
                             area.top + (area.bottom - area.top - height) / 2, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }

    TForm& FForm;
    std::shared_ptr<TWin32Shared> FShared;
    bool FPlaced = false;
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeFormPeer(TForm& form, std::shared_ptr<TWin32Shared> shared)
{
    return std::make_unique<TFormPeer>(form, std::move(shared));
}
