#include "ui/win32/Win32Backend.h"

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/Win32Convert.h"
#include "ui/win32/Win32Peers.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <memory>

namespace {

// A key pressed in a window of a form: the control of that window decides first, then the
// form (its tab walk). True when one of them took the key.
bool FormKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    TWin32Peer* root = PeerOfWindow(GetAncestor(msg.hwnd, GA_ROOT));
    auto* form = root ? dynamic_cast<TForm*>(&root->Control()) : nullptr;
    if (!form) return false;
    const TKeyInput key = KeyInputOf(msg.message, msg.wParam, msg.lParam);
    if (key.Key == TKey::None) return false;
    bool taken = false;
    TWin32Peer* peer = PeerOfWindow(msg.hwnd);
    Guarded([&] {
        if (peer) taken = peer->UserKey(key);
        if (!taken) taken = form->UserKey(key);
    });
    return taken;
}

// A measurement aid for start-up time (docs/performance.md): with
// NEJI_EXIT_AFTER_FIRST_FRAME=1 in the environment the program ends, with exit code 0, as
// soon as the active main window has painted everything. The baseline program in
// bench/win32 honours the same variable the same way.
bool ExitAfterFirstFrameWanted()
{
    wchar_t value[4] = {};
    const DWORD n = GetEnvironmentVariableW(L"NEJI_EXIT_AFTER_FIRST_FRAME", value, 4);
    return n == 1 && value[0] == L'1';
}

// The ShowWindow command the first window takes. Wine does not look up SW_SHOWDEFAULT in
// the start-up information, so the program does; a hidden first window would leave the
// program running out of reach, so it is shown as usual.
int StartShowCommandOf(int showCommand)
{
    if (showCommand == SW_SHOWDEFAULT) {
        STARTUPINFOW start{};
        start.cb = sizeof start;
        GetStartupInfoW(&start);
        showCommand = (start.dwFlags & STARTF_USESHOWWINDOW) != 0 ? start.wShowWindow : SW_SHOWNORMAL;
    }
    return showCommand == SW_HIDE || showCommand == SW_SHOWDEFAULT ? SW_SHOWNORMAL : showCommand;
}

class TWin32Backend : public TBackend {
public:
    explicit TWin32Backend(int showCommand)
        : FShared(std::make_shared<TWin32Shared>(StartShowCommandOf(showCommand)))
    {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        FExitAfterFirstFrame = ExitAfterFirstFrameWanted();
    }

    void ShowForm(TForm& form) override
    {
        CreatePeers(form, FShared);
        HWND window = PeerWindow(form);
        if (!window) return;
        if (Application && Application->MainForm() == &form) FMainWindow = window;
        form.SelectFirst();
        if (form.Visible())
            form.Changed(TChange::Visible);
        else
            form.SetVisible(true);
        SetForegroundWindow(window);
        UpdateWindow(window);
    }

    void Run() override
    {
        if (FQuitRequested) return;
        FRunning = true;
        MSG msg;
        while (true) {
            if (FExitAfterFirstFrame && FirstFrameDone()) break;
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got == 0 || got == -1) break;
            Win32DispatchMessage(msg);
        }
        FRunning = false;
        // The window goes once the loop has ended, hidden first and then with its controls'
        // windows in one go: destroyed one by one, each would first be hidden and its parent
        // repainted. The peers hear of it and let go of their windows.
        if (FMainWindow && IsWindow(FMainWindow)) {
            ShowWindow(FMainWindow, SW_HIDE);
            DestroyWindow(FMainWindow);
        }
        FMainWindow = nullptr;
    }

    void Quit() override
    {
        FQuitRequested = true;
        // Outside the loop a quit message would linger and end the next modal loop at once.
        if (FRunning) PostQuitMessage(0);
    }

    void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) override
    {
        FShared->ResumeDrawing();
        // Owned by the main window while it is shown, so that the box stays in front of it
        // and the window waits for it.
        HWND owner = FMainWindow && IsWindow(FMainWindow) && IsWindowVisible(FMainWindow) ? FMainWindow : nullptr;
        const UINT icon = kind == TMessageKind::Error ? MB_ICONERROR : MB_ICONINFORMATION;
        // No box at all (no desktop to show it on): the message goes where the Linux
        // program's goes then. A box that was shown answers with its button's positive
        // identifier; the system says 0 for one that could not be made, wine -1.
        if (MessageBoxW(owner, WideOf(text), WideOf(title), MB_OK | icon | (owner ? 0u : MB_TASKMODAL)) <= 0)
            PrintMessageBox(title, text);
    }

    TTextSize MeasureText(const TFont& font, const UnicodeString& text) const override
    {
        return MeasureTextWithGdi(font, text);
    }

    UnicodeString DecimalSeparator() const override
    {
        // The user's regional settings, not the C runtime's locale.
        wchar_t separator[8] = {};
        const int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
        if (n <= 1) return u".";
        return FromWide(separator, n - 1);
    }

    TInputTraits InputTraits() const override
    {
        TInputTraits traits;
        traits.NativeList = true;  // the system's list moves its highlight and reports it
        traits.WheelSteps = true;
        traits.ClipboardEvents = false;  // the keys come as keys; the clipboard is read here
        traits.TabLeavesAtEnds = false;
        return traits;
    }

    UnicodeString ClipboardText() const override
    {
        UnicodeString text;
        if (!OpenClipboard(ClipboardOwner())) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
                // Bounded by the memory block: clipboard data need not end in a NUL.
                const size_t units = GlobalSize(data) / sizeof(wchar_t);
                size_t length = 0;
                while (length < units && chars[length] != L'\0') ++length;
                text = FromWide(chars, static_cast<int>(std::min<size_t>(length, 0x7FFFFFFF)));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
        return text;
    }

    void SetClipboardText(const UnicodeString& text) override
    {
        const size_t bytes = (static_cast<size_t>(text.Length()) + 1) * sizeof(wchar_t);
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        if (!data) return;
        if (void* chars = GlobalLock(data)) {
            std::memcpy(chars, WideOf(text), bytes);
            GlobalUnlock(data);
        }
        if (!OpenClipboard(ClipboardOwner())) {
            GlobalFree(data);
            return;
        }
        EmptyClipboard();
        // Once placed, the memory is the system's.
        if (!SetClipboardData(CF_UNICODETEXT, data)) GlobalFree(data);
        CloseClipboard();
    }

private:
    // The clipboard's owner while the program has it open: the main window, where there is one.
    HWND ClipboardOwner() const { return FMainWindow && IsWindow(FMainWindow) ? FMainWindow : nullptr; }

    // The main window is active and nothing waits to be painted or handled.
    bool FirstFrameDone() const
    {
        if (!FMainWindow || GetActiveWindow() != FMainWindow) return false;
        MSG msg;
        return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }

    std::shared_ptr<TWin32Shared> FShared;
    HWND FMainWindow = nullptr;
    bool FRunning = false;
    bool FQuitRequested = false;
    bool FExitAfterFirstFrame = false;
};

}  // namespace

std::unique_ptr<TBackend> CreateWin32Backend(int showCommand) { return std::make_unique<TWin32Backend>(showCommand); }

void Win32DispatchMessage(MSG& msg)
{
    if (FormKey(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

bool Win32ProcessMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        Win32DispatchMessage(msg);
    }
    return true;
}
