// The common part of the Win32 peers and the program's own window class.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Win32Convert.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

HINSTANCE ProgramInstance() { return GetModuleHandleW(nullptr); }

namespace {

// The windows of the peers. A window of the system's classes is subclassed by putting
// SubclassProc in front of its own procedure, Original; the table, not a window property,
// says where each message goes on to, since a property is looked up in the window server
// for every message.
struct TWindowEntry {
    TWin32Peer* Peer;   // nullptr once the peer is gone but its procedure could not be unhooked
    WNDPROC Original;   // the window's own procedure; nullptr for the program's own windows
};

std::unordered_map<HWND, TWindowEntry>& Windows()
{
    static std::unordered_map<HWND, TWindowEntry> windows;
    return windows;
}

LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto& windows = Windows();
    const auto it = windows.find(window);
    if (it == windows.end() || !it->second.Original) return DefWindowProcW(window, message, wParam, lParam);
    // Copied: the table may change while the message is handled.
    TWin32Peer* const peer = it->second.Peer;
    const WNDPROC original = it->second.Original;
    try {
        LRESULT result = 0;
        if (peer && peer->Message(window, message, wParam, lParam, result)) return result;
    } catch (...) {
        // A peer's own failure: the system's procedure handles the message as if unhooked.
    }
    if (message == WM_NCDESTROY) {
        if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SubclassProc))
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        Windows().erase(window);
        if (peer) peer->WindowDestroyed(window);
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

// Puts the window's own procedure back in place; false when another procedure has been put
// in front of ours since, which then has to stay in the chain.
bool Unhook(HWND window, WNDPROC original)
{
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SubclassProc)) return false;
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    return true;
}

// Routes a child control's notification or colour request to the child's peer.
bool RouteToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    HWND child = reinterpret_cast<HWND>(lParam);
    if (!child) return false;
    TWin32Peer* peer = PeerOfWindow(child);
    if (!peer) return false;
    switch (message) {
    case WM_COMMAND:
        peer->Command(HIWORD(wParam));
        result = 0;
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
        if (HBRUSH brush = peer->ControlColors(message, reinterpret_cast<HDC>(wParam), child)) {
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        return false;
    default:
        return false;
    }
}

LRESULT CALLBACK OwnWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    try {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            if (auto* peer = static_cast<TWin32Peer*>(create->lpCreateParams)) Windows()[window] = {peer, nullptr};
        }
        LRESULT result = 0;
        switch (message) {
        case WM_COMMAND:
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
            if (RouteToChild(message, wParam, lParam, result)) return result;
            break;
        default:
            break;
        }
        if (TWin32Peer* peer = PeerOfWindow(window); peer && peer->Message(window, message, wParam, lParam, result))
            return result;
    } catch (...) {
        // As in SubclassProc: the message goes on to the system's default handling.
    }
    if (message == WM_NCDESTROY) {
        TWin32Peer* peer = PeerOfWindow(window);
        Windows().erase(window);
        if (peer) peer->WindowDestroyed(window);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

const wchar_t* RegisterWindowClass(TWindowKind kind)
{
    static const wchar_t* const names[] = {L"NejiKikakuForm", L"NejiKikakuChild"};
    static bool registered[] = {false, false};
    const int i = kind == TWindowKind::Form ? 0 : 1;
    if (!registered[i]) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = kind == TWindowKind::Form ? CS_HREDRAW | CS_VREDRAW : 0;
        wc.lpfnWndProc = &OwnWindowProc;
        wc.hInstance = ProgramInstance();
        wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.hbrBackground = nullptr;  // each peer paints its own colour
        wc.lpszClassName = names[i];
        if (kind == TWindowKind::Form) {
            // The big and the small icon, each picked from MAINICON's images at the size the
            // system asks for.
            wc.hIcon = static_cast<HICON>(LoadImageW(ProgramInstance(), L"MAINICON", IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
            wc.hIconSm = static_cast<HICON>(LoadImageW(ProgramInstance(), L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
        }
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
        registered[i] = true;
    }
    return names[i];
}

HWND CreateOwnWindow(TWin32Peer& peer, TWindowKind kind, DWORD style, DWORD exStyle, HWND parent)
{
    const wchar_t* name = RegisterWindowClass(kind);
    if (!name) throw Exception(u"The program's window class could not be registered.");
    HWND window = nullptr;
    if ((style & WS_CHILD) != 0) {
        window = peer.CreateChild(exStyle, name, L"", style, parent, &peer);
    } else {
        // A form's frame goes around its client size; the system picks the place. The
        // window is made for the system's DPI; the form's peer scales it again should the
        // monitor it lands on have another.
        int width = CW_USEDEFAULT, height = CW_USEDEFAULT;
        if (const auto* form = dynamic_cast<const TForm*>(&peer.Control())) {
            const int dpi = SystemDpi();
            RECT rect{0, 0, Scaled(std::max(0, form->ClientWidth()), dpi), Scaled(std::max(0, form->ClientHeight()), dpi)};
            if (AdjustWindowRectForDpi(rect, style, exStyle, dpi)) {
                width = rect.right - rect.left;
                height = rect.bottom - rect.top;
            }
        }
        window = CreateWindowExW(exStyle, name, WideOf(peer.Control().Caption()), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                 width, height, parent, nullptr, ProgramInstance(), &peer);
    }
    if (!window) throw Exception(u"A window of the program could not be created.");
    return window;
}

HWND TWin32Peer::CreateChild(DWORD exStyle, const wchar_t* className, const wchar_t* text, DWORD style, HWND parent,
                             void* param)
{
    if (FControl.Visible()) style |= WS_VISIBLE;
    if (const auto* win = dynamic_cast<const TWinControl*>(&FControl); win && Focusable() && win->TabStop())
        style |= WS_TABSTOP;
    const int dpi = DpiOf(parent);
    return CreateWindowExW(exStyle, className, text, style | WS_CHILD, Scaled(FControl.Left(), dpi),
                           Scaled(FControl.Top(), dpi), Scaled(std::max(0, FControl.Width()), dpi),
                           Scaled(std::max(0, FControl.Height()), dpi), parent, nullptr, ProgramInstance(), param);
}

void PlaceWindow(HWND window, int left, int top, int width, int height)
{
    width = std::max(0, width);
    height = std::max(0, height);
    RECT now;
    if (GetWindowRect(window, &now)) {
        MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&now), 2);
        if (now.left == left && now.top == top && now.right - now.left == width && now.bottom - now.top == height)
            return;
    }
    SetWindowPos(window, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceScaled(HWND window, int left, int top, int width, int height)
{
    const int dpi = DpiOf(window);
    PlaceWindow(window, Scaled(left, dpi), Scaled(top, dpi), Scaled(std::max(0, width), dpi),
                Scaled(std::max(0, height), dpi));
}

int DpiOf(HWND window)
{
    HWND form = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (!form) return SystemDpi();
    if (const TWin32Peer* peer = PeerOfWindow(form))
        if (const int dpi = peer->FormDpi(); dpi > 0) return dpi;
    return MonitorDpiOf(form);
}

void ShowWindowAs(HWND window, bool visible)
{
    const bool shown = (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
    if (shown != visible) ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

TWin32Peer::TWin32Peer(TControl& control) : FControl(control) {}

TWin32Peer::~TWin32Peer()
{
    auto& windows = Windows();
    for (auto it = windows.begin(); it != windows.end();) {
        if (it->second.Peer != this) {
            ++it;
            continue;
        }
        if (it->second.Original && !Unhook(it->first, it->second.Original)) {
            it->second.Peer = nullptr;  // the messages still pass through, to the window's own procedure
            ++it;
            continue;
        }
        it = windows.erase(it);
    }
    if (FWindow) DestroyWindow(FWindow);
    if (FBrush) DeleteObject(FBrush);
}

void TWin32Peer::Attach(HWND window)
{
    FWindow = window;
    auto& windows = Windows();
    const auto it = windows.find(window);
    if (it == windows.end() || it->second.Peer != this) Hook(window);
}

void TWin32Peer::Hook(HWND window)
{
    if (!window) return;
    auto& windows = Windows();
    if (const auto it = windows.find(window); it != windows.end()) {
        it->second.Peer = this;  // hooked already
        return;
    }
    // Entered first, so that the first message through SubclassProc finds it.
    windows[window] = {this, nullptr};
    const LONG_PTR original = SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
    if (!original) {
        windows.erase(window);
        return;
    }
    windows[window].Original = reinterpret_cast<WNDPROC>(original);
}

void TWin32Peer::Invalidate(HWND window) const
{
    if (!FMirroringAll) InvalidateRect(window, nullptr, TRUE);
}

LRESULT TWin32Peer::Default(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto& windows = Windows();
    const auto it = windows.find(window);
    if (it != windows.end() && it->second.Original)
        return CallWindowProcW(it->second.Original, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

TWin32Peer* PeerOfWindow(HWND window)
{
    const auto& windows = Windows();
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.Peer;
}

void TWin32Peer::Changed(TChange what)
{
    if (FWindow) Mirror(what);
}

void TWin32Peer::MirrorAll()
{
    FMirroringAll = true;
    for (TChange what : kMirrorOrder) Changed(what);
    FMirroringAll = false;
}

HFONT TWin32Peer::FontHandle() const
{
    return FFont ? FFont->Get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void TWin32Peer::Mirror(TChange what)
{
    switch (what) {
    case TChange::Bounds:
        PlaceScaled(FWindow, FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height());
        break;
    case TChange::Visible:
        ShowWindowAs(FWindow, FControl.Visible());
        break;
    case TChange::Font:
        FFont = MapFont(FControl.Font(), Dpi());
        SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(FFont->Get()), Redraw());
        break;
    case TChange::Color:
        Invalidate(FWindow);
        break;
    case TChange::TabStop:
        if (const auto* win = dynamic_cast<const TWinControl*>(&FControl); win && Focusable()) {
            const LONG_PTR style = GetWindowLongPtrW(FWindow, GWL_STYLE);
            const LONG_PTR want = win->TabStop() ? style | WS_TABSTOP : style & ~static_cast<LONG_PTR>(WS_TABSTOP);
            if (want != style) SetWindowLongPtrW(FWindow, GWL_STYLE, want);
        }
        break;
    case TChange::Focus:
        // Into a shown window only: the focus would activate a hidden one. Showing the
        // window gives the focus to the form's active control.
        if (Focusable() && GetFocus() != FocusWindow() && IsWindowVisible(GetAncestor(FWindow, GA_ROOT)))
            SetFocus(FocusWindow());
        break;
    default:
        break;
    }
}

void TWin32Peer::Rescale()
{
    Changed(TChange::Font);
    Changed(TChange::Bounds);
    if (FWindow) InvalidateRect(FWindow, nullptr, TRUE);
}

void TWin32Peer::WindowDestroyed(HWND window)
{
    if (window == FWindow) FWindow = nullptr;
}

bool TWin32Peer::Message(HWND window, UINT message, WPARAM, LPARAM, LRESULT&)
{
    if (message == WM_SETFOCUS && Focusable() && window == FocusWindow()) FocusEntered();
    return false;
}

void TWin32Peer::FocusEntered()
{
    if (auto* win = dynamic_cast<TWinControl*>(&FControl)) {
        if (TForm* form = ParentForm(*win)) Guarded([&] { form->UserFocusChanged(win); });
    }
}

HBRUSH TWin32Peer::BrushOf(TColor color)
{
    if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColorBrush(static_cast<int>(color & 0xFFu));
    if (!FBrush || FBrushColor != color) {
        if (FBrush) DeleteObject(FBrush);
        FBrush = CreateSolidBrush(MapColor(color));
        FBrushColor = color;
    }
    return FBrush;
}

void TWin32Peer::FillBackground(HWND window, HDC dc, TColor color)
{
    RECT rect;
    GetClientRect(window, &rect);
    FillRect(dc, &rect, BrushOf(color));
}

void TWin32Peer::PaintWindow(HWND window, const std::function<void(HDC)>& paint)
{
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(window, &ps)) {
        paint(dc);
        EndPaint(window, &ps);
    }
}

HBRUSH TWin32Peer::ControlColors(UINT message, HDC dc, HWND)
{
    // Edits and lists keep the system's window colours; everything else stands on its
    // parent's background in the control's text colour.
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX) return nullptr;
    const TColor back = FControl.Parent() ? FControl.Parent()->Color() : FControl.Color();
    SetTextColor(dc, MapColor(FControl.Font().Color));
    SetBkColor(dc, MapColor(back));
    return BrushOf(back);
}

HWND PeerWindow(const TControl& control)
{
    const auto* peer = dynamic_cast<const TWin32Peer*>(control.Peer());
    return peer ? peer->Window() : nullptr;
}
