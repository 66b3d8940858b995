// The scenario table (tests/scenarios) replayed on the Windows program's real windows under
// wine: each step as the messages the system would deliver (keys and characters posted to the
// focused window and handled by the backend's event loop, an input method's result through
// the input method context, the clipboard through the system's, a click in the open list as
// real mouse input), and what the windows then show read back from them.
#include "forms/Quorvel_.h"
#include "support/Scenario.h"
#include "ui/Application.h"
#include "ui/win32/Win32Backend.h"
#include "Win32Peek.h"
#include "Win32Wait.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <imm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

std::u16string TextOf(HWND window)
{
    std::u16string text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, u'\0');
    text.resize(static_cast<size_t>(
        GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), static_cast<int>(text.size()))));
    return text;
}

std::wstring Wide(const UnicodeString& s) { return std::wstring(reinterpret_cast<const wchar_t*>(s.c_str())); }

std::string ClassOf(HWND window)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Handles messages until nothing has arrived for a while: the backend's own posted follow-ups
// (the list's settling) and the system's are done. A queue that never falls quiet is left
// after three seconds times the tests' time factor.
void Settle()
{
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(3));
    while (std::chrono::steady_clock::now() < deadline) {
        Win32ProcessMessages();
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 40, QS_ALLINPUT) == WAIT_TIMEOUT) return;
    }
}

// Shift, Ctrl and Alt as the keyboard state the next messages are handled with.
void SetModifiers(bool shift, bool ctrl, bool alt)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
    SetKeyboardState(state);
}

// A key pressed and released as the system queues it for the focused window: WM_KEYDOWN, or
// WM_SYSKEYDOWN with Alt; the event loop translates it into characters.
void PressKey(UINT vk, bool shift, bool ctrl, bool alt)
{
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    SetModifiers(shift, ctrl, alt);
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    const bool extended = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_DELETE ||
                          vk == VK_INSERT || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT;
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? 1L << 24 : 0) | (alt ? 1L << 29 : 0);
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, down | (1L << 30) | (1L << 31));
    Win32ProcessMessages();
    SetModifiers(false, false, false);
    Settle();
}

// A chord of the table ("Ctrl+Shift+Z") as its virtual key and modifiers.
struct TChord {
    UINT Key;
    bool Shift = false, Ctrl = false, Alt = false;
};

TChord Win32Chord(const std::string& chord)
{
    static const std::map<TKey, UINT> keys = {
        {TKey::Backspace, VK_BACK}, {TKey::Delete, VK_DELETE}, {TKey::Insert, VK_INSERT}, {TKey::Enter, VK_RETURN},
        {TKey::Escape, VK_ESCAPE},  {TKey::Tab, VK_TAB},       {TKey::Space, VK_SPACE},   {TKey::Left, VK_LEFT},
        {TKey::Right, VK_RIGHT},    {TKey::Up, VK_UP},         {TKey::Down, VK_DOWN},     {TKey::Home, VK_HOME},
        {TKey::End, VK_END},        {TKey::PageUp, VK_PRIOR},  {TKey::PageDown, VK_NEXT}, {TKey::F4, VK_F4},
        {TKey::A, 'A'},             {TKey::C, 'C'},            {TKey::V, 'V'},            {TKey::X, 'X'},
        {TKey::Y, 'Y'},             {TKey::Z, 'Z'},
    };
    const TKeyInput key = ParseScenarioChord(chord);
    return {keys.at(key.Key), (key.Shift & ssShift) != 0, (key.Shift & ssCtrl) != 0, (key.Shift & ssAlt) != 0};
}

class TWin32Driver : public TScenarioDriver {
public:
    std::string Platform() const override { return "win32"; }

    void Start() override
    {
        FApp = std::make_unique<TApplication>(u"C:\\Program Files\\NejiKikaku\\NejiKikaku.exe");
        FApp->SetBackend(CreateWin32Backend());
        FApp->Initialize();
        FApp->CreateForm(FForm);
        FApp->Backend()->ShowForm(*FForm);
        if (!WaitFor([&] { return WindowReady(*FForm); }))
            throw std::runtime_error("the window did not become ready for input");
    }

    void Finish() override
    {
        FForm = nullptr;
        FApp.reset();
        Win32ProcessMessages();
        SetModifiers(false, false, false);
    }

    void Key(const std::string& chord) override
    {
        const TChord c = Win32Chord(chord);
        PressKey(c.Key, c.Shift, c.Ctrl, c.Alt);
    }

    // A key press for each character: the key the keyboard has for it, translated by the
    // event loop, or (for a character no key of the layout gives, as a Japanese keyboard's
    // full-width ones) the character the system would deliver, one message per UTF-16 unit.
    void Type(const UnicodeString& text) override
    {
        for (char16_t c : text.view()) {
            const SHORT scan = c < 0x80 ? VkKeyScanW(static_cast<wchar_t>(c)) : -1;
            if (scan != -1 && (scan & 0x0600) == 0) {
                PressKey(LOBYTE(scan), (scan & 0x0100) != 0, false, false);
                continue;
            }
            PostMessageW(GetFocus(), WM_CHAR, c, 1);
            Settle();
        }
    }

    // The input method's composition set to text and completed, as a committing input
    // method does: the result reaches the focused edit as WM_IME_COMPOSITION.
    void Commit(const UnicodeString& text) override
    {
        HWND focus = GetFocus();
        HIMC context = ImmGetContext(focus);
        if (!context) throw std::runtime_error("the focused window has no input method context");
        const std::wstring chars = Wide(text);
        const DWORD bytes = static_cast<DWORD>(chars.size() * sizeof(wchar_t));
        const bool set = ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<wchar_t*>(chars.c_str()), bytes,
                                                  nullptr, 0);
        const bool done = set && ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        ImmReleaseContext(focus, context);
        if (!done) throw std::runtime_error("the input method did not take the composition");
        Settle();
    }

    void Clip(const UnicodeString& text) override
    {
        const std::wstring chars = Wide(text);
        const size_t bytes = (chars.size() + 1) * sizeof(wchar_t);
        if (!OpenClipboard(nullptr)) throw std::runtime_error("the clipboard could not be opened");
        EmptyClipboard();
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(data), chars.c_str(), bytes);
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
        CloseClipboard();
    }

    // One notch over the size box's edit, where the pointer stands over the box.
    void Wheel(bool up) override
    {
        const short delta = up ? WHEEL_DELTA : -WHEEL_DELTA;
        PostMessageW(Edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), 0);
        Settle();
    }

    void Click(const std::string& name) override
    {
        HWND window = WindowNamed(name);
        if (!window) throw std::runtime_error("no window to click: " + name);
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Settle();
    }

    // The open list tracks the mouse itself: a real click on the entry's middle.
    void Choose(int index) override
    {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (!GetComboBoxInfo(Combo(), &info) || !IsWindowVisible(info.hwndList))
            throw std::runtime_error("choose: the list is not open");
        if (index < 0 || index >= SendMessageW(info.hwndList, LB_GETCOUNT, 0, 0))
            throw std::runtime_error("choose: the list has no entry " + std::to_string(index));
        // An entry below the list's end is scrolled into it first, as with the list's scroll bar.
        RECT item, client;
        GetClientRect(info.hwndList, &client);
        SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        if (item.top < client.top || item.bottom > client.bottom) {
            SendMessageW(info.hwndList, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            SendMessageW(info.hwndList, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        }
        if (!ClickThroughTheSystem(info.hwndList, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2}))
            throw std::runtime_error("choose: the click was not taken");
        WaitFor([&] { return SendMessageW(Combo(), CB_GETDROPPEDSTATE, 0, 0) == 0; });
        Settle();
    }

    TObserved Observe() override
    {
        TObserved o;
        HWND combo = Combo(), edit = Edit();
        o.Text = UnicodeString(TextOf(edit));
        o.Index = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
        o.ListOpen = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        o.Highlight = -1;
        if (*o.ListOpen) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(combo, &info)) o.Highlight = static_cast<int>(SendMessageW(info.hwndList, LB_GETCURSEL, 0, 0));
        }
        o.M = UnicodeString(TextOf(PeerWindow(*FForm->leditM)));
        o.D = UnicodeString(TextOf(PeerWindow(*FForm->leditD)));
        o.H = UnicodeString(TextOf(PeerWindow(*FForm->leditH)));
        o.LabelD = UnicodeString(TextOf(PeerLabel(*FForm->leditD)));
        o.LabelH = UnicodeString(TextOf(PeerLabel(*FForm->leditH)));

        HWND focus = GetFocus();
        o.Focus = focus ? "other" : "none";
        for (const char* name : {"cboxTapSize", "leditM", "leditD", "leditH", "rbtnBolt", "rbtnNut"})
            if (focus && focus == WindowNamed(name)) o.Focus = name;
        if (focus && (focus == edit || ClassOf(focus) == "Edit")) {
            DWORD start = 0, end = 0;
            SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            o.SelStart = static_cast<int>(start);
            o.SelLength = static_cast<int>(end - start);
        }

        const auto checked = [](HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; };
        const bool bolt = checked(PeerWindow(*FForm->rbtnBolt)), nut = checked(PeerWindow(*FForm->rbtnNut));
        const bool boltShown = IsWindowVisible(PeerWindow(*FForm->Image1)) != FALSE;
        const bool nutShown = IsWindowVisible(PeerWindow(*FForm->Image2)) != FALSE;
        o.Kind = bolt && !nut && boltShown && !nutShown ? "bolt" : nut && !bolt && nutShown && !boltShown ? "nut" : "neither";
        return o;
    }

private:
    HWND Combo() const { return PeerWindow(*FForm->cboxTapSize); }
    HWND Edit() const { return PeerComboEdit(*FForm->cboxTapSize); }

    // The window that takes the focus and the clicks for a control of the table.
    HWND WindowNamed(const std::string& name) const
    {
        if (name == "cboxTapSize") return Edit();
        auto* control = dynamic_cast<TControl*>(FForm->FindComponent(UnicodeString::FromUtf8(name)));
        return control ? PeerWindow(*control) : nullptr;
    }

    std::unique_ptr<TApplication> FApp;
    TQuorvel_Form1* FForm = nullptr;
};

int gRun = 0;
int gSkipped = 0;

class Scenario : public ::testing::TestWithParam<TScenarioCase> {};

TEST_P(Scenario, Replays)
{
    const TScenarioCase& c = GetParam();
    if (const auto skip = c.Skip.find("win32"); skip != c.Skip.end()) {
        ++gSkipped;
        std::printf("win32 scenario skipped: %s (%s:%d): %s\n", c.Name.c_str(), c.File.c_str(), c.Line,
                    skip->second.c_str());
        GTEST_SKIP() << skip->second;
    }
    ++gRun;
    TWin32Driver driver;
    try {
        for (const std::string& failure : RunScenario(c, driver)) ADD_FAILURE() << failure;
    } catch (const std::exception& e) {
        driver.Finish();
        ADD_FAILURE() << c.File << ":" << c.Line << " (" << c.Name << "): " << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Scenario, ::testing::ValuesIn(ReadScenarios()),
                         [](const ::testing::TestParamInfo<TScenarioCase>& info) { return ScenarioTestName(info.param); });

// The count of cases run and skipped, printed after the last.
class TCount : public ::testing::Environment {
public:
    void TearDown() override { std::printf("win32 scenarios: %d run, %d skipped\n", gRun, gSkipped); }
};
const auto* const kCount = ::testing::AddGlobalTestEnvironment(new TCount);

}  // namespace
