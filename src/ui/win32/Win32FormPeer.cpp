// The peer of a form: a top-level window of the program's own class.

#include "ui/win32/Win32Peers.h"

#include "ui/Form.h"
#include "ui/WindowFit.h"
#include "ui/win32/Win32Convert.h"

#include <algorithm>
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

TPixelSize SizeOf(const RECT& r) { return {r.right - r.left, r.bottom - r.top}; }
TPixelRect PixelRectOf(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The work area of a monitor: the screen without the taskbar and the docked toolbars.
RECT WorkAreaOf(HMONITOR monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
}

// What the frame (borders and caption, drawn by the system at the monitor's DPI) adds to the
// client's size.
TPixelSize FrameAt(int monitorDpi)
{
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectForDpi(frame, kStyle, kExStyle, monitorDpi);
    return SizeOf(frame);
}

// The form's window holds the layout in a child window of its own, the layout's area, and
// everything the form holds is placed on that. The area is the layout's size at the form's
// DPI; in a larger client area (maximised, or made larger by the user) it stands in the
// middle, so that the fixed layout neither stretches nor sits in a corner of an empty window.
class TFormPeer : public TWin32Peer {
public:
    TFormPeer(TForm& form, std::shared_ptr<TWin32Shared> shared)
        : TWin32Peer(form), FForm(form), FShared(std::move(shared))
    {
        Attach(CreateOwnWindow(*this, TWindowKind::Form, kStyle, kExStyle, nullptr));
        FMonitorDpi = MonitorDpiOf(Window());
        FDpi = FittingDpiOn(MonitorFromWindow(Window(), MONITOR_DEFAULTTONEAREST));
        const wchar_t* area = RegisterWindowClass(TWindowKind::Child);
        FArea = area ? CreateWindowExW(WS_EX_CONTROLPARENT, area, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                       0, 0, Window(), nullptr, ProgramInstance(), static_cast<TWin32Peer*>(this))
                     : nullptr;
        MirrorAll();
    }

    HWND Container() const override { return FArea ? FArea : Window(); }
    int FormDpi() const override { return FDpi; }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (window == FArea && FArea) {
            switch (message) {
            case WM_ERASEBKGND:
            case WM_PRINTCLIENT:
                // Themed controls ask for the background they stand on.
                FillBackground(window, reinterpret_cast<HDC>(wParam), FForm.Color());
                result = 1;
                return true;
            default:
                return false;
            }
        }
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
        case WM_SIZE:
            PlaceLayoutArea();
            return false;
        case WM_GETMINMAXINFO:
            // Never smaller than the layout at the scale in use: nothing of it is cut off.
            if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) {
                const TPixelSize frame = FrameSize();
                info->ptMinTrackSize.x = std::max<LONG>(info->ptMinTrackSize.x, frame.Width);
                info->ptMinTrackSize.y = std::max<LONG>(info->ptMinTrackSize.y, frame.Height);
            }
            result = 0;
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

    void WindowDestroyed(HWND window) override
    {
        if (window == FArea) FArea = nullptr;
        TWin32Peer::WindowDestroyed(window);
    }

protected:
    void Mirror(TChange what) override
    {
        HWND w = Window();
        switch (what) {
        case TChange::Bounds: {
            // Width and Height of a form are its client size: the frame is added around it.
            const TPixelSize frame = FrameSize();
            UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
            const bool move = FForm.Position() == TPosition::poDesigned && FPlaced;
            if (!move) flags |= SWP_NOMOVE;
            RECT now;
            if (!move && GetWindowRect(w, &now) && SizeOf(now) == frame) {
                PlaceLayoutArea();
                break;  // the window was made at this size
            }
            SetWindowPos(w, nullptr, FForm.Left(), FForm.Top(), frame.Width, frame.Height, flags);
            PlaceLayoutArea();
            break;
        }
        case TChange::Caption:
            SetWindowTextIfDifferent(w, FForm.Caption());
            break;
        case TChange::Color:
            Invalidate(w);
            if (FArea) Invalidate(FArea);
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
    // The DPI to show the form at on monitor: its own DPI, unless the window would then be
    // larger than its work area; then the largest at which it fits, never below 96.
    int FittingDpiOn(HMONITOR monitor) const
    {
        return FittingDpi(FMonitorDpi, SizeOf(WorkAreaOf(monitor)), {FForm.ClientWidth(), FForm.ClientHeight()},
                          FrameAt(FMonitorDpi));
    }

    // The window's whole size for the layout at the form's DPI, in the frame the window has
    // (the one the system would draw at the monitor's DPI while it is minimised).
    TPixelSize FrameSize() const
    {
        TPixelSize frame = FrameAt(FMonitorDpi);
        RECT outer{}, client{};
        if (!IsIconic(Window()) && GetWindowRect(Window(), &outer) && GetClientRect(Window(), &client))
            frame = {outer.right - outer.left - client.right, outer.bottom - outer.top - client.bottom};
        return {Scaled(std::max(0, FForm.ClientWidth()), FDpi) + frame.Width,
                Scaled(std::max(0, FForm.ClientHeight()), FDpi) + frame.Height};
    }

    // The layout's area at the layout's size, in the middle of the client area where that is
    // larger.
    void PlaceLayoutArea()
    {
        if (!FArea) return;
        RECT client{};
        GetClientRect(Window(), &client);
        const TPixelSize layout{Scaled(std::max(0, FForm.ClientWidth()), FDpi),
                                Scaled(std::max(0, FForm.ClientHeight()), FDpi)};
        const TPixelSize at = LayoutOrigin(SizeOf(client), layout);
        PlaceWindow(FArea, at.Width, at.Height, layout.Width, layout.Height);
    }

    void DpiChanged(int monitorDpi, const RECT* suggested)
    {
        HWND w = Window();
        if (monitorDpi > 0) FMonitorDpi = monitorDpi;
        const int dpi = FittingDpiOn(suggested ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                                               : MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST));
        if (dpi != FDpi) {
            FDpi = dpi;
            RescaleControls(FForm);
        }
        // The system's rectangle is the window at the monitor's own DPI; where the form is
        // shown smaller to fit the monitor, the window takes its place and the smaller size.
        if (suggested && FDpi == FMonitorDpi) {
            SetWindowPos(w, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            const TPixelSize frame = FrameSize();
            RECT now{};
            GetWindowRect(w, &now);
            const POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{now.left, now.top};
            SetWindowPos(w, nullptr, at.x, at.y, frame.Width, frame.Height, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        PlaceLayoutArea();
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
    // window was created at CW_USEDEFAULT), poScreenCenter centres it on the work area,
    // poDesigned puts it at Left, Top. Then, wherever that is, the window is moved as
    // little as may be to lie inside the work area of its monitor; one larger than that has
    // its top-left corner and caption on the screen.
    void Place()
    {
        FPlaced = true;
        HWND w = Window();
        RECT frame{};
        GetWindowRect(w, &frame);
        const RECT area = WorkAreaOf(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST));
        const TPixelSize size = SizeOf(frame);
        TPixelRect at = PixelRectOf(frame);
        if (FForm.Position() == TPosition::poDesigned) {
            at = {FForm.Left(), FForm.Top(), FForm.Left() + size.Width, FForm.Top() + size.Height};
        } else if (FForm.Position() == TPosition::poScreenCenter) {
            const int left = area.left + (area.right - area.left - size.Width) / 2;
            const int top = area.top + (area.bottom - area.top - size.Height) / 2;
            at = {left, top, left + size.Width, top + size.Height};
        }
        at = PlaceInside(at, PixelRectOf(area));
        if (at.Left != frame.left || at.Top != frame.top)
            SetWindowPos(w, nullptr, at.Left, at.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    TForm& FForm;
    std::shared_ptr<TWin32Shared> FShared;
    HWND FArea = nullptr;  // the layout's area, a child of the form's window
    int FMonitorDpi = kLayoutDpi;
    int FDpi = 0;  // 0 until the window is made
    bool FPlaced = false;
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeFormPeer(TForm& form, std::shared_ptr<TWin32Shared> shared)
{
    return std::make_unique<TFormPeer>(form, std::move(shared));
}
