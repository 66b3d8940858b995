#include "ui/win32/Win32Backend.h"

#include "ui/Application.h"
#include "ui/ComboBox.h"
#include "ui/Form.h"
#include "ui/LabeledEdit.h"
#include "ui/win32/Win32Convert.h"
#include "ui/win32/Win32Peers.h"

#include <commctrl.h>

#include <cwchar>
#include <utility>

namespace {

// Tab and Shift+Tab in a form's window: the form's tab order decides where the focus goes,
// and each control whether it is a tab stop. True when the key was taken.
bool TabKey(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB || Pressed(VK_CONTROL) || Pressed(VK_MENU)) return false;
    TWin32Peer* peer = PeerOfWindow(GetAncestor(msg.hwnd, GA_ROOT));
    auto* form = peer ? dynamic_cast<TForm*>(&peer->Control()) : nullptr;
    if (!form) return false;
    const bool forward = !Pressed(VK_SHIFT);
    TWinControl* next = nullptr;
    Guarded([&] {
        next = form->FindNextControl(form->ActiveControl(), forward);
        if (!next) return;
        next->SetFocus();
        // The control decides what coming in by Tab means (the size box selects its text).
        form->UserFocusChanged(next, TFocusReason::Tab);
    });
    // As in a dialog, an edit reached with Tab has its whole text selected.
    if (auto* edit = dynamic_cast<TLabeledEdit*>(next); edit && GetFocus() == PeerWindow(*edit))
        SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
    return true;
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
int gStartShowCommand = SW_SHOWNORMAL;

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
    {
        gStartShowCommand = StartShowCommandOf(showCommand);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
        InitCommonControlsEx(&controls);
        FExitAfterFirstFrame = ExitAfterFirstFrameWanted();
    }

    void ShowForm(TForm& form) override
    {
        CreatePeers(form);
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
        ResumeDrawing();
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

private:
    // The main window is active and nothing waits to be painted or handled.
    bool FirstFrameDone() const
    {
        if (!FMainWindow || GetActiveWindow() != FMainWindow) return false;
        MSG msg;
        return !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    }

    HWND FMainWindow = nullptr;
    bool FRunning = false;
    bool FQuitRequested = false;
    bool FExitAfterFirstFrame = false;
};

}  // namespace

std::unique_ptr<TBackend> CreateWin32Backend(int showCommand) { return std::make_unique<TWin32Backend>(showCommand); }

int TakeStartShowCommand() { return std::exchange(gStartShowCommand, SW_SHOWNORMAL); }

HWND Win32WindowOf(const TControl& control) { return PeerWindow(control); }
HWND Win32ComboEditOf(const TComboBox& box) { return PeerComboEdit(box); }
HWND Win32LabelOf(const TLabeledEdit& edit) { return PeerLabel(edit); }
const TGraphic* Win32DrawnPictureOf(const TImage& image) { return PeerDrawnGraphic(image); }

void Win32DispatchMessage(MSG& msg)
{
    if (TabKey(msg)) return;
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
