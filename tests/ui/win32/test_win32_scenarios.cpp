// The scenario table (tests/scenarios) replayed on the Windows program's real windows under
// wine: each step as the messages the system would deliver (keys and characters posted to the
// focused window and handled by the backend's event loop, an input method's result through
// the input method context, the clipboard through the system's, a text set by another
// program as that program's WM_SETTEXT, a click in the open list as real mouse input), and
// what the windows then show read back from them, which must be what the controls hold.
// Also the messages with which other programs (automation, UI Automation's SetValue) set the
// size box's text or entry, each sent from another process.
#include "forms/Quorvel_.h"
#include "support/Scenario.h"
#include "support/ScenarioControls.h"
#include "ui/Application.h"
#include "ui/win32/Win32Backend.h"
#include "Win32Peek.h"
#include "Win32Wait.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <imm.h>
#include <shellapi.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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

// The modifiers (TShiftFlag) as the keyboard state the next messages are handled with; Meta
// is the left Windows key.
void SetModifiers(unsigned held)
{
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_SHIFT] = state[VK_LSHIFT] = (held & ssShift) ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = (held & ssCtrl) ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = (held & ssAlt) ? 0x80 : 0;
    state[VK_LWIN] = (held & ssMeta) ? 0x80 : 0;
    SetKeyboardState(state);
}

// A key pressed and released as the system queues it for the focused window: WM_KEYDOWN, or
// WM_SYSKEYDOWN with Alt (but not with AltGr's Ctrl+Alt); the event loop translates it into
// characters.
void PressKey(UINT vk, unsigned held)
{
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    const bool alt = (held & ssAlt) && !(held & ssCtrl);
    SetModifiers(held);
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    const bool extended = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_DELETE ||
                          vk == VK_INSERT || vk == VK_HOME || vk == VK_END || vk == VK_PRIOR || vk == VK_NEXT;
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? 1L << 24 : 0) | (alt ? 1L << 29 : 0);
    PostMessageW(target, alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, down);
    PostMessageW(target, alt ? WM_SYSKEYUP : WM_KEYUP, vk, down | (1L << 30) | (1L << 31));
    Win32ProcessMessages();
    SetModifiers(0);
    Settle();
}

// A chord of the table ("Ctrl+Shift+Z") as its virtual key and modifiers.
struct TChord {
    UINT Key;
    unsigned Held = 0;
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
    return {keys.at(key.Key), key.Shift};
}

// The command line of this program in its other part (see main): it sends one message to a
// window and ends with the message's result as its exit code.
constexpr const wchar_t* kSendSwitch = L"--send-message";

// Sends message to window from another process, as another program does, and handles this
// one's messages meanwhile; text (repeated repeat times) is the message's lParam string.
// Returns the message's result.
LRESULT SendFromAnotherProcess(HWND window, UINT message, WPARAM wParam, const std::wstring& text, int repeat = 1)
{
    wchar_t exe[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) throw std::runtime_error("the program's own path is too long");
    std::wstring command = L"\"" + std::wstring(exe) + L"\" " + kSendSwitch + L" " +
                           std::to_wstring(reinterpret_cast<std::uintptr_t>(window)) + L" " + std::to_wstring(message) + L" " +
                           std::to_wstring(static_cast<long long>(wParam)) + L" " + std::to_wstring(repeat) + L" \"" + text + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
        throw std::runtime_error("the sending process could not be started");
    CloseHandle(process.hThread);
    // The message arrives while this thread waits here and handles what comes.
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(120));
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 50, QS_ALLINPUT) != WAIT_OBJECT_0) {
        Win32ProcessMessages();
        if (std::chrono::steady_clock::now() > deadline) {
            TerminateProcess(process.hProcess, 1);
            CloseHandle(process.hProcess);
            throw std::runtime_error("the sending process did not end");
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    Settle();
    return static_cast<LRESULT>(static_cast<int>(code));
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
        SetModifiers(0);
    }

    void Key(const std::string& chord) override
    {
        const TChord c = Win32Chord(chord);
        PressKey(c.Key, c.Held);
    }

    // A key press for each character: the key the keyboard has for it, with the modifiers
    // held, translated by the event loop; or (for a character no key of the US layout gives:
    // a Japanese keyboard's full-width ones, AltGr's on a European layout) the character the
    // system delivers once it has translated the key, one message per UTF-16 unit, with the
    // modifiers held.
    void Type(const UnicodeString& text, unsigned modifiers) override
    {
        const bool altGr = (modifiers & ssCtrl) && (modifiers & ssAlt);
        for (char16_t c : text.view()) {
            const SHORT scan = c < 0x80 && !altGr ? VkKeyScanW(static_cast<wchar_t>(c)) : -1;
            if (scan != -1 && (scan & 0x0600) == 0) {
                PressKey(LOBYTE(scan), modifiers | ((scan & 0x0100) ? unsigned(ssShift) : 0u));
                continue;
            }
            SetModifiers(modifiers);
            PostMessageW(GetFocus(), WM_CHAR, c, 1);
            Win32ProcessMessages();
            SetModifiers(0);
            Settle();
        }
    }

    // The input method's composition set to text and completed, as a committing input
    // method does: the result reaches the focused edit as WM_IME_COMPOSITION. One that
    // reconverts part of the text first asks the edit for its text and confirms the part it
    // replaces (WM_IME_REQUEST), as an input method does.
    void Commit(const UnicodeString& text, std::optional<std::pair<int, int>> over) override
    {
        HWND focus = GetFocus();
        if (over) Reconvert(focus, over->first, over->second);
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

    // Another program sets the size box's text.
    void Outside(const UnicodeString& text) override
    {
        if (SendFromAnotherProcess(Combo(), WM_SETTEXT, 0, Wide(text)) != TRUE)
            throw std::runtime_error("WM_SETTEXT was not answered TRUE");
    }

    // A turn over the size box's edit, where the pointer stands over the box: WHEEL_DELTA a
    // notch, a fine wheel's turns as parts of it.
    void Wheel(double notches) override
    {
        const short delta = static_cast<short>(std::lround(notches * WHEEL_DELTA));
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

    // The one place where each field of the table is read from the windows.
    TObserved Observe() override
    {
        TObserved o;
        HWND combo = Combo(), edit = Edit();
        o["text"] = UnicodeString(TextOf(edit));
        o["index"] = UnicodeString::FromUtf8(std::to_string(SendMessageW(combo, CB_GETCURSEL, 0, 0)));
        const bool open = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
        o["list"] = ListField(open);
        if (open) {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            if (GetComboBoxInfo(combo, &info))
                o["highlight"] = UnicodeString::FromUtf8(std::to_string(SendMessageW(info.hwndList, LB_GETCURSEL, 0, 0)));
        }
        o["values"] = JoinedField({UnicodeString(TextOf(PeerWindow(*FForm->leditM))), UnicodeString(TextOf(PeerWindow(*FForm->leditD))),
                                   UnicodeString(TextOf(PeerWindow(*FForm->leditH)))});
        o["labels"] = JoinedField({UnicodeString(TextOf(PeerLabel(*FForm->leditD))), UnicodeString(TextOf(PeerLabel(*FForm->leditH)))});

        HWND focus = GetFocus();
        o["focus"] = focus ? u"other" : u"none";
        for (const char* name : {"cboxTapSize", "leditM", "leditD", "leditH", "rbtnBolt", "rbtnNut"})
            if (focus && focus == WindowNamed(name)) o["focus"] = UnicodeString::FromUtf8(name);
        if (focus && (focus == edit || ClassOf(focus) == "Edit")) {
            DWORD start = 0, end = 0;
            SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            o["sel"] = SelectionField(static_cast<int>(start), static_cast<int>(end - start));
        }

        const auto checked = [](HWND button) { return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; };
        o["kind"] = KindField(checked(PeerWindow(*FForm->rbtnBolt)), checked(PeerWindow(*FForm->rbtnNut)),
                              IsWindowVisible(PeerWindow(*FForm->Image1)) != FALSE, IsWindowVisible(PeerWindow(*FForm->Image2)) != FALSE);
        return o;
    }
    TObserved Controls() override { return ObserveControls(*FForm); }

    HWND Combo() const { return PeerWindow(*FForm->cboxTapSize); }
    HWND Edit() const { return PeerComboEdit(*FForm->cboxTapSize); }
    TQuorvel_Form1& Form() const { return *FForm; }

private:
    // What an input method that reconverts does first: it asks for the text around the
    // selection (IMR_RECONVERTSTRING) and confirms the part of it that it replaces.
    static void Reconvert(HWND edit, int start, int length)
    {
        const LRESULT size = SendMessageW(edit, WM_IME_REQUEST, IMR_RECONVERTSTRING, 0);
        if (size < static_cast<LRESULT>(sizeof(RECONVERTSTRING))) throw std::runtime_error("the edit gives no text to reconvert");
        std::vector<BYTE> buffer(static_cast<size_t>(size));
        auto* reconvert = reinterpret_cast<RECONVERTSTRING*>(buffer.data());
        reconvert->dwSize = static_cast<DWORD>(size);
        if (SendMessageW(edit, WM_IME_REQUEST, IMR_RECONVERTSTRING, reinterpret_cast<LPARAM>(reconvert)) == 0)
            throw std::runtime_error("the edit gives no text to reconvert");
        reconvert->dwCompStrOffset = reconvert->dwTargetStrOffset = static_cast<DWORD>(start) * sizeof(wchar_t);
        reconvert->dwCompStrLen = reconvert->dwTargetStrLen = static_cast<DWORD>(length);
        if (!SendMessageW(edit, WM_IME_REQUEST, IMR_CONFIRMRECONVERTSTRING, reinterpret_cast<LPARAM>(reconvert)))
            throw std::runtime_error("the edit refused the part to reconvert");
        Settle();
    }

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

// The messages other programs send to set the size box's text or choose its entry (as
// automation and UI Automation's SetValue do), each from another process: they reach the
// control as the user's input does, within the box's room, or are refused; the windows then
// show what the control holds, and the values follow.
TEST(Win32FromAnotherProcess, MessagesThatSetTheSizeBoxReachTheControlOrAreRefused)
{
    struct TMessage {
        bool toEdit;  // to the combo box's edit, else to the combo box
        UINT message;
        WPARAM wParam;
        std::wstring text;
        int repeat;
        LRESULT result;
    };
    const struct {
        const char* name;
        std::vector<TMessage> messages;
        std::u16string text;
        int index;
        const char16_t* values;
    } cases[] = {
        {"WM_SETTEXT with an entry", {{false, WM_SETTEXT, 0, L"M20×2.5", 1, TRUE}}, u"M20×2.5", 9, u"20,30,20"},
        {"WM_SETTEXT with a size that is no entry", {{false, WM_SETTEXT, 0, L"M8", 1, TRUE}}, u"M8", -1, u"8,13,8"},
        {"CB_SETCURSEL", {{false, CB_SETCURSEL, 9, L"", 1, 9}}, u"M20×2.5", 9, u"20,30,20"},
        {"CB_SETCURSEL with no entry",
         {{false, CB_SETCURSEL, 5, L"", 1, 5}, {false, CB_SETCURSEL, 17, L"", 1, CB_ERR}}, u"M10×1.5", 5, u"10,16,10"},
        {"CB_SETCURSEL -1 empties the box",
         {{false, CB_SETCURSEL, 5, L"", 1, 5}, {false, CB_SETCURSEL, static_cast<WPARAM>(-1), L"", 1, CB_ERR}}, u"", -1,
         u"10,16,10"},
        {"CB_SELECTSTRING from the first entry", {{false, CB_SELECTSTRING, static_cast<WPARAM>(-1), L"m1", 1, 5}},
         u"M10×1.5", 5, u"10,16,10"},
        {"CB_SELECTSTRING after an entry", {{false, CB_SELECTSTRING, 5, L"M1", 1, 6}}, u"M12×1.75", 6, u"12,18,12"},
        {"CB_SELECTSTRING that finds none", {{false, CB_SELECTSTRING, static_cast<WPARAM>(-1), L"M7", 1, CB_ERR}},
         u"-ネジ呼び寸法", -1, u",,"},
        {"WM_SETTEXT to the edit", {{true, WM_SETTEXT, 0, L"M16", 1, TRUE}}, u"M16", -1, u"16,24,16"},
        {"WM_SETTEXT to the edit beyond the room", {{true, WM_SETTEXT, 0, L"x", 1'000'000, TRUE}},
         std::u16string(255, u'x'), -1, u"0,0,0"},
        {"EM_REPLACESEL in place of the selection",
         {{false, WM_SETTEXT, 0, L"M16", 1, TRUE}, {true, EM_SETSEL, 1, L"", 1, 0}, {true, EM_REPLACESEL, TRUE, L"2", 1, 0}},
         u"M26", -1, u"16,24,16"},
    };
    // How long the last message of a case took, from the sending process's start to its end.
    std::map<std::string, double> seconds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWin32Driver driver;
        driver.Start();
        for (const TMessage& m : c.messages) {
            HWND target = m.toEdit ? driver.Edit() : driver.Combo();
            // EM_SETSEL carries its end in lParam: the message's text stands in for none.
            if (m.message == EM_SETSEL) {
                SendFromAnotherProcess(target, EM_SETSEL, m.wParam, L"");
                continue;
            }
            const auto started = std::chrono::steady_clock::now();
            EXPECT_EQ(SendFromAnotherProcess(target, m.message, m.wParam, m.text, m.repeat), m.result);
            seconds[c.name] = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
        const TComboBox& box = *driver.Form().cboxTapSize;
        EXPECT_EQ(box.Text(), UnicodeString(c.text));
        EXPECT_EQ(box.ItemIndex(), c.index);
        const TObserved shown = driver.Observe();
        EXPECT_EQ(shown.at("text"), UnicodeString(c.text));
        EXPECT_EQ(shown.at("values"), UnicodeString(c.values));
        for (const std::string& wrong : WidgetsAgainstControls(shown, driver.Controls())) ADD_FAILURE() << wrong;
        driver.Finish();
    }
    // A million units cost the window no more than a few do: they are cut before the edit
    // lays any of them out.
    std::printf("win32 from another process: WM_SETTEXT of 1,000,000 units to the edit took %.2f times one of 3 units\n",
                seconds["WM_SETTEXT to the edit beyond the room"] / seconds["WM_SETTEXT to the edit"]);
}

}  // namespace

// The test program, or its other part: one message sent to a window from this second process
// (SendFromAnotherProcess), whose result is the exit code.
int main(int argc, char** argv)
{
    int count = 0;
    LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args && count == 7 && std::wstring(args[1]) == kSendSwitch) {
        HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(args[2])));
        const UINT message = static_cast<UINT>(std::stoul(args[3]));
        const WPARAM wParam = static_cast<WPARAM>(std::stoll(args[4]));
        const int repeat = std::stoi(args[5]);
        std::wstring text;
        text.reserve(static_cast<size_t>(repeat) * std::wcslen(args[6]));
        for (int i = 0; i < repeat; ++i) text += args[6];
        // EM_SETSEL selects from wParam to lParam: with no text, one unit on.
        const LPARAM lParam = message == EM_SETSEL ? static_cast<LPARAM>(wParam + 1) : reinterpret_cast<LPARAM>(text.c_str());
        DWORD_PTR result = 0;
        const bool answered = SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, 60000, &result) != 0;
        LocalFree(args);
        return answered ? static_cast<int>(result) : 0x7FFFFFF0;
    }
    if (args) LocalFree(args);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
