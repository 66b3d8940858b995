// The main window behind real Win32 controls, as far as it is the Windows program's own: the
// window, its fonts, places and painting, what a screen reader hears, the error boxes, and
// the routes into the size box that only Windows has (the edit's menu and its messages, the
// system's clipboard, WM_IME_CHAR, characters in two halves, the wheel's finer steps). The
// behaviour the three programs share is the scenario table's (test_win32_scenarios.cpp).
// Driven by real messages posted to the real child windows and handled by the backend's
// event loop (key state for Shift and Ctrl set as the keyboard would leave it). Run under
// wine64 on a virtual display.
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/Panel.h"
#include "ui/win32/Win32Backend.h"
#include "Win32Peek.h"
#include "Win32Wait.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <io.h>
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::wstring W(const char16_t* s) { return std::wstring(reinterpret_cast<const wchar_t*>(s)); }

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::pair<int, int> SelectionOf(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

// A message box seen while it was open, then closed with its OK button.
struct TSeenBox {
    std::wstring Title;
    std::wstring Text;
    HWND Owner;
    bool ErrorIcon;
    bool OwnerDrawn = false;  // the owner's child windows were shown and drawn behind the box
};
std::vector<TSeenBox>* gSeenBoxes = nullptr;

BOOL CALLBACK CollectText(HWND child, LPARAM data)
{
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (lstrcmpiW(cls, L"Static") == 0 && GetWindowTextLengthW(child) > 0) *reinterpret_cast<std::wstring*>(data) += TextOf(child);
    return TRUE;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM data)
{
    if (SendMessageW(child, STM_GETICON, 0, 0) == reinterpret_cast<LRESULT>(LoadIconW(nullptr, MAKEINTRESOURCEW(32513))))
        *reinterpret_cast<bool*>(data) = true;
    return TRUE;
}

BOOL CALLBACK CloseBox(HWND window, LPARAM)
{
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (lstrcmpW(cls, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    TSeenBox box{TextOf(window), L"", GetWindow(window, GW_OWNER), false};
    if (HWND child = box.Owner ? GetWindow(box.Owner, GW_CHILD) : nullptr) box.OwnerDrawn = IsWindowVisible(child);
    EnumChildWindows(window, &CollectText, reinterpret_cast<LPARAM>(&box.Text));
    EnumChildWindows(window, &FindIcon, reinterpret_cast<LPARAM>(&box.ErrorIcon));
    if (gSeenBoxes) gSeenBoxes->push_back(box);
    PostMessageW(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

// Runs inside the message box's own modal loop.
void CALLBACK LookForBoxes(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), &CloseBox, 0); }

// A picture whose pixels cannot be decoded.
class TBrokenGraphic : public TGraphic {
public:
    int Width() const override { return 40; }
    int Height() const override { return 30; }
    const TPixelImage& Pixels() const override
    {
        ++Decodes;
        throw Exception(u"The picture is damaged");
    }
    mutable int Decodes = 0;
};

class Win32Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeenBoxes = &boxes;
        timer = SetTimer(nullptr, 0, 20, &LookForBoxes);
        app = std::make_unique<TApplication>(u"C:\\Program Files\\NejiKikaku\\NejiKikaku.exe");
        app->SetBackend(CreateWin32Backend());
        app->Initialize();
        app->CreateForm(form);
        auto original = form->cboxTapSize->OnChange;
        form->cboxTapSize->OnChange = [this, original](TObject* sender) {
            ++changes;
            original(sender);
        };
    }

    void TearDown() override
    {
        app.reset();
        Win32ProcessMessages();
        KillTimer(nullptr, timer);
        gSeenBoxes = nullptr;
        SetModifiers(false, false);
    }

    void Show()
    {
        const TActivationWatch activated(*form);
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitFor([&] { return WindowReady(*form) && activated(); }))
            << "the window did not become active with the focus on ボルト";
    }

    static HWND Win(const TControl& control) { return PeerWindow(control); }
    HWND Edit() const { return PeerComboEdit(*form->cboxTapSize); }
    HWND Combo() const { return Win(*form->cboxTapSize); }

    // Shift and Ctrl as the keyboard state the next messages are handled with.
    static void SetModifiers(bool shift, bool ctrl)
    {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
        SetKeyboardState(state);
    }

    // A key pressed and released on window; the event loop translates it into characters.
    static void Key(HWND window, UINT vk, bool shift = false, bool ctrl = false)
    {
        SetModifiers(shift, ctrl);
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        const bool extended = vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN || vk == VK_DELETE ||
                              vk == VK_INSERT || vk == VK_HOME || vk == VK_END;
        const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (extended ? 1L << 24 : 0);
        PostMessageW(window, WM_KEYDOWN, vk, down);
        PostMessageW(window, WM_KEYUP, vk, down | (1L << 30) | (1L << 31));
        Win32ProcessMessages();
        SetModifiers(false, false);
    }

    // Characters as WM_CHAR messages, one per UTF-16 code unit, as the system sends them.
    static void Type(HWND window, const std::wstring& chars)
    {
        for (wchar_t c : chars) PostMessageW(window, WM_CHAR, c, 1);
        Win32ProcessMessages();
    }

    // Ctrl+A in the size box.
    void SelectAll() const { Key(Edit(), 'A', false, true); }

    static std::wstring ClipboardText()
    {
        std::wstring text;
        if (!OpenClipboard(nullptr)) return text;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) text = chars;
            GlobalUnlock(data);
        }
        CloseClipboard();
        return text;
    }

    static void Click(HWND window)
    {
        PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
        Win32ProcessMessages();
    }

    static void SetClipboard(const std::wstring& text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(data), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(data);
        SetClipboardData(CF_UNICODETEXT, data);
        CloseClipboard();
    }

    // The size box's text and selection as the control holds them and as the edit shows them.
    void ExpectBox(const std::wstring& text, int selStart, int selLength)
    {
        EXPECT_EQ(W(form->cboxTapSize->Text().c_str()), text);
        EXPECT_EQ(TextOf(Edit()), text);
        EXPECT_EQ(form->cboxTapSize->SelStart(), selStart);
        EXPECT_EQ(form->cboxTapSize->SelLength(), selLength);
        EXPECT_EQ(SelectionOf(Edit()), std::pair(selStart, selLength));
        EXPECT_EQ(SendMessageW(Combo(), CB_GETCURSEL, 0, 0), form->cboxTapSize->ItemIndex());
    }

    // M, D and H as the three edits show them.
    void ExpectValues(const wchar_t* m, const wchar_t* d, const wchar_t* h)
    {
        EXPECT_EQ(TextOf(Win(*form->leditM)), m);
        EXPECT_EQ(TextOf(Win(*form->leditD)), d);
        EXPECT_EQ(TextOf(Win(*form->leditH)), h);
    }

    std::vector<TSeenBox> boxes;
    UINT_PTR timer = 0;
    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
    int changes = 0;
};

TEST_F(Win32Window, WindowHasTheLayoutsClientSizeTitleFrameAndIcon)
{
    Show();
    HWND window = Win(*form);
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 582);
    EXPECT_EQ(client.bottom, 633);
    EXPECT_EQ(TextOf(window), L"ネジ規格");
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    for (LONG_PTR bit : {WS_SYSMENU, WS_MINIMIZEBOX, WS_MAXIMIZEBOX, WS_THICKFRAME})
        EXPECT_TRUE(style & bit) << std::hex << bit;
    EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);  // the main window owns the taskbar button
    EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0);
    EXPECT_NE(GetClassLongPtrW(window, GCLP_HICONSM), 0);
}

struct TFirstShowCase {
    const char* Name;
    int Command;  // wWinMain's nCmdShow
    bool Zoomed, Iconic;
};

class Win32FirstShow : public Win32Window, public ::testing::WithParamInterface<TFirstShowCase> {};

// The main window first shows as the program was started (a shortcut set to maximised or
// minimised); its controls are there either way.
TEST_P(Win32FirstShow, TakesTheCommandTheProgramWasStartedWith)
{
    app->SetBackend(CreateWin32Backend(GetParam().Command));
    const TActivationWatch activated(*form);
    app->Backend()->ShowForm(*form);
    HWND window = Win(*form);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(window) && (GetParam().Iconic || (WindowReady(*form) && activated())); }));
    EXPECT_EQ(IsZoomed(window) != FALSE, GetParam().Zoomed);
    EXPECT_EQ(IsIconic(window) != FALSE, GetParam().Iconic);
    // A window started minimised is activated, and so filled in, once it is restored.
    ShowWindow(window, SW_RESTORE);
    ASSERT_TRUE(WaitFor(activated));
    EXPECT_TRUE(IsWindowVisible(Win(*form->Image1)));
    // Shown again later, the window is shown as usual, not as the start asked.
    form->SetVisible(false);
    form->SetVisible(true);
    EXPECT_FALSE(IsIconic(window));
    EXPECT_FALSE(IsZoomed(window));
}

INSTANTIATE_TEST_SUITE_P(
    Start, Win32FirstShow,
    ::testing::Values(TFirstShowCase{"Normal", SW_SHOWNORMAL, false, false},
                      TFirstShowCase{"Default", SW_SHOWDEFAULT, false, false},
                      TFirstShowCase{"Maximised", SW_SHOWMAXIMIZED, true, false},
                      TFirstShowCase{"Minimised", SW_SHOWMINIMIZED, false, true},
                      TFirstShowCase{"MinimisedInactive", SW_SHOWMINNOACTIVE, false, true},
                      TFirstShowCase{"Hidden", SW_HIDE, false, false}),
    [](const ::testing::TestParamInfo<TFirstShowCase>& info) { return std::string(info.param.Name); });

TEST_F(Win32Window, ControlsGetTheLayoutsFontsAndPlaces)
{
    Show();
    LOGFONTW font{};
    HFONT handle = reinterpret_cast<HFONT>(SendMessageW(Win(*form->rbtnBolt), WM_GETFONT, 0, 0));
    ASSERT_NE(handle, nullptr);
    GetObjectW(handle, sizeof font, &font);
    EXPECT_STREQ(font.lfFaceName, L"Tahoma");
    EXPECT_EQ(font.lfHeight, -20);

    // The closed size box is as high as the layout says; the open list holds 8 entries.
    RECT combo;
    GetWindowRect(Combo(), &combo);
    EXPECT_EQ(combo.bottom - combo.top, 32);
    EXPECT_EQ(SendMessageW(Combo(), CB_GETMINVISIBLE, 0, 0), 8);

    // The labels stand 3 pixels above their edits and are as wide as their captions.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, handle);
    for (TLabeledEdit* edit : {form->leditM, form->leditD, form->leditH}) {
        HWND label = PeerLabel(*edit);
        RECT r;
        GetWindowRect(label, &r);
        MapWindowPoints(nullptr, Win(*form->Panel1), reinterpret_cast<POINT*>(&r), 2);
        const std::wstring caption = TextOf(label);
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        EXPECT_EQ(r.left, edit->Left()) << caption;
        EXPECT_EQ(r.bottom + 3, edit->Top()) << caption;
        EXPECT_EQ(r.right - r.left, extent.cx) << caption;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(TextOf(PeerLabel(*form->leditD)), W(u"ボルト頭直径 \uFF24"));
}

// The panel's child windows from the top of the z-order down.
std::vector<HWND> StackOf(HWND parent)
{
    std::vector<HWND> stack;
    for (HWND w = GetWindow(parent, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) stack.push_back(w);
    return stack;
}

// The panel's windows in the order a screen reader reads them: the form's order, each
// labelled edit's label just before its edit.
std::vector<HWND> FormOrderOf(const TWinControl& parent)
{
    std::vector<HWND> order;
    for (const TControl* control : parent.Controls()) {
        if (const auto* edit = dynamic_cast<const TLabeledEdit*>(control)) order.push_back(PeerLabel(*edit));
        order.push_back(PeerWindow(*control));
    }
    return order;
}

TEST_F(Win32Window, WindowOrderIsTheFormsOrderAndWindowsShowAsTheControlSays)
{
    Show();
    HWND panel = Win(*form->Panel1);
    EXPECT_EQ(StackOf(panel), FormOrderOf(*form->Panel1));
    EXPECT_TRUE(IsWindowVisible(Win(*form->Image1)));
    EXPECT_FALSE(IsWindowVisible(Win(*form->Image2)));
    for (TLabeledEdit* edit : {form->leditM, form->leditD, form->leditH})
        EXPECT_TRUE(IsWindowVisible(PeerLabel(*edit)));

    // A control that joins the panel once the others have their windows comes last, and one
    // whose window is made again takes its place among the others.
    auto* extra = form->Adopt(std::make_unique<TPanel>());
    extra->SetBounds(1, 1, 10, 10);
    extra->SetParent(form->Panel1);
    form->rbtnNut->SetPeer(nullptr);
    form->SetVisible(false);
    app->Backend()->ShowForm(*form);
    ASSERT_NE(Win(*extra), nullptr);
    ASSERT_NE(Win(*form->rbtnNut), nullptr);
    EXPECT_EQ(StackOf(panel), FormOrderOf(*form->Panel1));
    EXPECT_TRUE(IsWindowVisible(Win(*extra)));
}

// The group box lies above the radio buttons in window order but paints around them: the
// buttons' pixels stay as the buttons drew them when the frame alone is drawn again.
TEST_F(Win32Window, TheGroupBoxPaintsAroundTheControlsOverIt)
{
    Show();
    HWND group = Win(*form->RadioGroup1), bolt = Win(*form->rbtnBolt);
    RECT r;
    GetWindowRect(bolt, &r);
    MapWindowPoints(HWND_DESKTOP, group, reinterpret_cast<POINT*>(&r), 2);
    // Paints the button's place red through the frame's own device context, then has the
    // frame alone draw itself again.
    HDC dc = GetDC(group);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &r, red);
    DeleteObject(red);
    ReleaseDC(group, dc);
    RedrawWindow(group, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_NOCHILDREN);
    dc = GetDC(group);
    const COLORREF inside = GetPixel(dc, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const COLORREF ground = GetPixel(dc, r.right + 2, (r.top + r.bottom) / 2);
    ReleaseDC(group, dc);
    EXPECT_EQ(inside, RGB(255, 0, 0)) << "the frame painted over the button's place";
    EXPECT_EQ(ground, GetSysColor(COLOR_BTNFACE)) << "the frame's inside beside the button";
}

// What a screen reader hears for a window: the name and role of its client object, asked
// for as a screen reader does (AccessibleObjectFromWindow and the object's accName and accRole).
struct THeard {
    std::wstring Name;
    long Role = 0;
};

THeard HeardFor(HWND window)
{
    THeard heard;
    IAccessible* object = nullptr;
    // __uuidof: the import library's IID_IAccessible is wrong in Debian's mingw-w64.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        !object)
        return heard;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(object->get_accName(self, &name)) && name) heard.Name.assign(name, SysStringLen(name));
    SysFreeString(name);
    VARIANT role;
    VariantInit(&role);
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) heard.Role = role.lVal;
    VariantClear(&role);
    object->Release();
    return heard;
}

struct THeardCase {
    const char* Name;
    std::function<HWND(const TQuorvel_Form1&)> Window;
    const char16_t* Bolt;  // the name with ボルト chosen
    const char16_t* Nut;   // with ナット chosen
    long Role;             // 0: the system's own, not ours to decide (wine says ROLE_SYSTEM_CLIENT)
};

class Win32ScreenReader : public Win32Window, public ::testing::WithParamInterface<THeardCase> {
protected:
    void SetUp() override
    {
        Win32Window::SetUp();
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    void TearDown() override
    {
        Win32Window::TearDown();
        if (SUCCEEDED(com)) CoUninitialize();
    }
    HRESULT com = E_FAIL;
};

TEST_P(Win32ScreenReader, HearsTheControlsNameAndRoleForBothKinds)
{
    Show();
    const THeardCase& c = GetParam();
    HWND window = c.Window(*form);
    ASSERT_NE(window, nullptr);
    THeard heard = HeardFor(window);
    EXPECT_EQ(heard.Name, W(c.Bolt)) << "bolt";
    if (c.Role) {
        EXPECT_EQ(heard.Role, c.Role) << "bolt";
    }
    Click(Win(*form->rbtnNut));
    ASSERT_TRUE(form->rbtnNut->Checked());
    heard = HeardFor(window);
    EXPECT_EQ(heard.Name, W(c.Nut)) << "nut";
    if (c.Role) {
        EXPECT_EQ(heard.Role, c.Role) << "nut";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, Win32ScreenReader,
    ::testing::Values(
        THeardCase{"BoltButton", [](const TQuorvel_Form1& f) { return PeerWindow(*f.rbtnBolt); }, u"ボルト",
                   u"ボルト", 0},
        THeardCase{"NutButton", [](const TQuorvel_Form1& f) { return PeerWindow(*f.rbtnNut); }, u"ナット", u"ナット",
                   0},
        THeardCase{"SizeBox", [](const TQuorvel_Form1& f) { return PeerWindow(*f.cboxTapSize); }, u"ネジ呼び寸法",
                   u"ネジ呼び寸法", ROLE_SYSTEM_COMBOBOX},
        THeardCase{"SizeBoxsEdit", [](const TQuorvel_Form1& f) { return PeerComboEdit(*f.cboxTapSize); },
                   u"ネジ呼び寸法", u"ネジ呼び寸法", ROLE_SYSTEM_TEXT},
        THeardCase{"M", [](const TQuorvel_Form1& f) { return PeerWindow(*f.leditM); }, u"M", u"M",
                   ROLE_SYSTEM_TEXT},
        THeardCase{"D", [](const TQuorvel_Form1& f) { return PeerWindow(*f.leditD); }, u"ボルト頭直径 \uFF24",
                   u"ナット幅 \uFF24", ROLE_SYSTEM_TEXT},
        THeardCase{"H", [](const TQuorvel_Form1& f) { return PeerWindow(*f.leditH); }, u"ボルト頭高さ \uFF28",
                   u"ナット厚さ \uFF28", ROLE_SYSTEM_TEXT},
        THeardCase{"BoltDrawing", [](const TQuorvel_Form1& f) { return PeerWindow(*f.Image1); }, u"ボルトの寸法図",
                   u"ボルトの寸法図", ROLE_SYSTEM_GRAPHIC},
        THeardCase{"NutDrawing", [](const TQuorvel_Form1& f) { return PeerWindow(*f.Image2); }, u"ナットの寸法図",
                   u"ナットの寸法図", ROLE_SYSTEM_GRAPHIC}),
    [](const ::testing::TestParamInfo<THeardCase>& info) { return std::string(info.param.Name); });

std::vector<HWND>* gRenamed = nullptr;

void CALLBACK NoteRename(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    if (gRenamed && event == EVENT_OBJECT_NAMECHANGE && object == OBJID_CLIENT && child == CHILDID_SELF)
        gRenamed->push_back(window);
}

TEST_F(Win32Window, ScreenReadersAreToldWhenAnEditsLabelChanges)
{
    Show();
    std::vector<HWND> renamed;
    gRenamed = &renamed;
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE, nullptr, &NoteRename,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const auto told = [&](HWND w) { return std::count(renamed.begin(), renamed.end(), w); };
    Click(Win(*form->rbtnNut));
    WaitFor([&] { return told(Win(*form->leditD)) > 0 && told(Win(*form->leditH)) > 0; });
    EXPECT_EQ(told(Win(*form->leditD)), 1);
    EXPECT_EQ(told(Win(*form->leditH)), 1);
    EXPECT_EQ(told(Win(*form->leditM)), 0) << "M keeps its label";
    Click(Win(*form->rbtnBolt));
    WaitFor([&] { return told(Win(*form->leditD)) > 1; });
    EXPECT_EQ(told(Win(*form->leditD)), 2);
    UnhookWinEvent(hook);
    gRenamed = nullptr;
}

TEST_F(Win32Window, PeersLetGoOfWindowsDestroyedWithTheirParent)
{
    Show();
    // As the end of the event loop does: the main window goes with every control's window.
    ASSERT_TRUE(DestroyWindow(Win(*form)));
    EXPECT_EQ(Win(*form), nullptr);
    EXPECT_EQ(Win(*form->Panel1), nullptr);
    EXPECT_EQ(Combo(), nullptr);
    EXPECT_EQ(Edit(), nullptr);
    EXPECT_EQ(PeerLabel(*form->leditD), nullptr);
    // Later changes reach no window; the controls then go without destroying any again.
    form->cboxTapSize->SetText(u"M8");
    form->leditM->SetText(u"8");
    form->Image2->SetVisible(true);
    app.reset();
    EXPECT_TRUE(Win32ProcessMessages());
}

struct TTypingCase {
    const char* Name;
    std::wstring Typed;
    std::wstring Text;
    int SelStart, SelLength;
    const wchar_t *M, *D, *H;
};

class Win32Typing : public Win32Window, public ::testing::WithParamInterface<TTypingCase> {};

// A character outside the BMP arrives as two WM_CHAR messages: the peer types the pair as one
// character, and half of one as nothing.
TEST_P(Win32Typing, CharactersOutsideTheBmpArriveInTwoHalves)
{
    const TTypingCase& c = GetParam();
    Show();
    Click(Edit());
    SelectAll();
    Type(Edit(), c.Typed);
    ExpectBox(c.Text, c.SelStart, c.SelLength);
    ExpectValues(c.M, c.D, c.H);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32Typing,
    ::testing::Values(TTypingCase{"PairedSurrogates", L"M\xD83D\xDD29", L"M\xD83D\xDD29", 3, 0, L"3", L"5.5", L"3"},
                      TTypingCase{"HalfASurrogateIsDropped", L"M\xDD29" L"8", L"M8×1.25", 2, 5, L"8", L"13", L"8"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The edit's menu pastes with WM_PASTE: the clipboard's first line, as the paste key does.
TEST_F(Win32Window, ThePasteMessageTakesTheClipboardsFirstLine)
{
    Show();
    Click(Edit());
    SetClipboard(L" M 12 \r\nM3×0.5");
    SelectAll();
    PostMessageW(Edit(), WM_PASTE, 0, 0);
    Win32ProcessMessages();
    ExpectBox(L" M 12 ", 6, 0);
    ExpectValues(L"12", L"18", L"12");
    EXPECT_EQ(changes, 1);
}

// The undo messages (the edit's menu, other programs) walk the box's history, as the undo
// keys do, and EM_CANUNDO answers from it: the edit's own buffer is emptied each time the
// control's text is set in it.
TEST_F(Win32Window, TheUndoMessagesWalkTheBoxsHistory)
{
    Show();
    Click(Edit());
    EXPECT_EQ(SendMessageW(Edit(), EM_CANUNDO, 0, 0), FALSE) << "the layout's text is no step";
    SelectAll();
    Type(Edit(), L"M8");
    SelectAll();
    SetClipboard(L"M30");
    Key(Edit(), 'V', false, true);
    ExpectBox(L"M30", 3, 0);
    EXPECT_EQ(SendMessageW(Edit(), EM_CANUNDO, 0, 0), TRUE);

    const std::wstring layoutText = W(u"-ネジ呼び寸法");
    for (const auto& [message, text, sel] : {std::tuple{WM_UNDO, std::wstring(L"M8×1.25"), std::pair(0, 7)},
                                             std::tuple{EM_UNDO, layoutText, std::pair(0, 7)}}) {
        SCOPED_TRACE(message);
        const int before = changes;
        PostMessageW(Edit(), message, 0, 0);
        Win32ProcessMessages();
        ExpectBox(text, sel.first, sel.second);
        EXPECT_EQ(changes, before + 1);
    }
    ExpectValues(L"8", L"13", L"8");
    EXPECT_EQ(SendMessageW(Edit(), EM_CANUNDO, 0, 0), FALSE);
    // A redo key takes the step again.
    Key(Edit(), 'Y', false, true);
    ExpectBox(L"M8×1.25", 0, 7);
}

// What the test wants of the edit's context menu once it is open, and what it saw there.
struct TMenuVisit {
    bool Choose = false;  // choose Undo (by its access key), else close the menu
    bool Seen = false;
    bool UndoEnabled = false;
};
TMenuVisit* gMenuVisit = nullptr;

// Runs inside the menu's own modal loop.
void CALLBACK VisitMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND window = FindWindowW(L"#32768", nullptr);
    if (!window || !IsWindowVisible(window) || !gMenuVisit) return;
    auto* menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0));
    if (!menu) return;
    KillTimer(nullptr, timer);
    gMenuVisit->Seen = true;
    gMenuVisit->UndoEnabled = !(GetMenuState(menu, EM_UNDO, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    wchar_t label[64] = {};
    GetMenuStringW(menu, EM_UNDO, label, 64, MF_BYCOMMAND);
    const wchar_t* amp = wcschr(label, L'&');
    if (gMenuVisit->Choose && amp && amp[1])
        PostMessageW(window, WM_CHAR, amp[1], 0);
    else
        EndMenu();
}

// The edit's context menu offers Undo exactly when the box has a step to undo, and its Undo
// undoes that step.
TEST_F(Win32Window, TheEditsMenuOffersUndoExactlyWhenThereIsAStep)
{
    Show();
    Click(Edit());
    SelectAll();
    const std::wstring layoutText = W(u"-ネジ呼び寸法");
    const struct {
        const char* Name;
        std::function<void()> Before;
        bool Enabled, Choose;
        std::wstring TextAfter;
    } steps[] = {
        {"the layout's text", [] {}, false, false, layoutText},
        {"typed M8", [&] { Type(Edit(), L"M8"); }, true, true, layoutText},
        {"everything undone", [] {}, false, false, layoutText},
        {"redone", [&] { Key(Edit(), 'Y', false, true); }, true, false, L"M8×1.25"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Before();
        TMenuVisit visit;
        visit.Choose = step.Choose;
        gMenuVisit = &visit;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &VisitMenu);
        PostMessageW(Edit(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Edit()), MAKELPARAM(-1, -1));
        EXPECT_TRUE(WaitFor([&] { return visit.Seen; })) << "the menu did not open";
        KillTimer(nullptr, timer);
        gMenuVisit = nullptr;
        Win32ProcessMessages();
        EXPECT_EQ(visit.UndoEnabled, step.Enabled);
        EXPECT_EQ(TextOf(Edit()), step.TextAfter);
        EXPECT_EQ(W(form->cboxTapSize->Text().c_str()), step.TextAfter);
    }
}

// Cut by its key and by the edit's menu (WM_CUT): the selection goes onto the system's
// clipboard, where another program finds it.
TEST_F(Win32Window, CutPutsTheSelectionOnTheSystemsClipboard)
{
    Show();
    Click(Edit());
    SelectAll();
    const struct {
        const char* Route;
        std::function<void()> Cut;
    } routes[] = {
        {"Ctrl+X", [&] { Key(Edit(), 'X', false, true); }},
        {"WM_CUT (the edit's menu)", [&] {
             PostMessageW(Edit(), WM_CUT, 0, 0);
             Win32ProcessMessages();
         }},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.Route);
        SetClipboard(L"before");
        Type(Edit(), L"M10");  // "×1.5" is selected
        route.Cut();
        ExpectBox(L"M10", 3, 0);
        EXPECT_EQ(ClipboardText(), L"×1.5");
        // Nothing selected: the cut leaves the clipboard as it was.
        route.Cut();
        EXPECT_EQ(ClipboardText(), L"×1.5");
        SelectAll();
    }
}

// The wheel reaches the box's frame as well as its edit, and a fine wheel's smaller steps add
// up to notches.
TEST_F(Win32Window, TheWheelStepsFromTheFrameAndByWholeNotches)
{
    Show();
    Click(Edit());
    const auto wheel = [](HWND window, int delta) {
        PostMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))), 0);
        Win32ProcessMessages();
    };
    wheel(Combo(), -WHEEL_DELTA);
    ExpectBox(L"M3×0.5", 0, 6);
    wheel(Edit(), -WHEEL_DELTA / 2);
    ExpectBox(L"M3×0.5", 0, 6);
    wheel(Combo(), -WHEEL_DELTA / 2);
    ExpectBox(L"M4×0.7", 0, 6);
    EXPECT_EQ(changes, 2);
}

// The list opened and closed by the system itself (its button, a click elsewhere) is the
// control's state too, so that the control's list keys answer the list on show.
TEST_F(Win32Window, TheListOpenedAndClosedByTheSystemIsTheControls)
{
    Show();
    const auto clickAt = [](HWND window, POINT at) { ASSERT_TRUE(ClickThroughTheSystem(window, at)); };
    const auto dropped = [&] { return SendMessageW(Combo(), CB_GETDROPPEDSTATE, 0, 0) != 0; };
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(Combo(), &info));
    const POINT button{(info.rcButton.left + info.rcButton.right) / 2, (info.rcButton.top + info.rcButton.bottom) / 2};
    clickAt(Combo(), button);
    ASSERT_TRUE(WaitFor([&] { return dropped() && form->cboxTapSize->DroppedDown(); })) << "open: " << dropped();
    // Alt+Up, which closes the list the control holds open.
    SetModifiers(false, false);
    PostMessageW(Edit(), WM_SYSKEYDOWN, VK_UP, 1 | (1L << 29) | (1L << 24));
    ASSERT_TRUE(WaitFor([&] { return !dropped(); }));
    EXPECT_FALSE(form->cboxTapSize->DroppedDown());
    Sleep(GetDoubleClickTime() + 50);  // a click, not the second half of a double click
    clickAt(Combo(), button);
    ASSERT_TRUE(WaitFor([&] { return dropped() && form->cboxTapSize->DroppedDown(); }));
    clickAt(Win(*form->Panel1), POINT{2, 2});  // outside the box and its list
    ASSERT_TRUE(WaitFor([&] { return !dropped() && !form->cboxTapSize->DroppedDown(); }));
    // The list selected the edit's text as it opened; the control holds what the edit shows.
    ExpectBox(W(u"-ネジ呼び寸法"), 0, 7);
}

// Characters an input method sends one by one (WM_IME_CHAR) are typed as keys are.
TEST_F(Win32Window, InputMethodCharactersAreTypedThroughTheControl)
{
    Show();
    Click(Edit());
    SelectAll();
    for (wchar_t c : std::wstring(L"M10")) PostMessageW(Edit(), WM_IME_CHAR, c, 1);
    Win32ProcessMessages();
    ExpectBox(L"M10×1.5", 3, 4);
    ExpectValues(L"10", L"16", L"10");
}

// A click on the other button checks it through the control, which also decides the tab stop:
// only the checked button has WS_TABSTOP, and a click on the checked one raises nothing.
TEST_F(Win32Window, RadioClicksCheckThroughTheControlAndMoveTheTabStop)
{
    Show();
    int clicks = 0;
    auto original = form->rbtnNut->OnClick;
    form->rbtnNut->OnClick = [&, original](TObject* sender) {
        ++clicks;
        original(sender);
    };
    HWND bolt = Win(*form->rbtnBolt), nut = Win(*form->rbtnNut);
    Click(nut);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SendMessageW(nut, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(bolt, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(GetWindowLongPtrW(nut, GWL_STYLE) & WS_TABSTOP);
    EXPECT_FALSE(GetWindowLongPtrW(bolt, GWL_STYLE) & WS_TABSTOP);
    Click(nut);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(SendMessageW(nut, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(Win32Window, AnErrorInAHandlerIsShownInTheErrorBoxAndTheWindowGoesOn)
{
    Show();
    form->rbtnNut->OnClick = [](TObject*) { throw Exception(u"Broken handler"); };
    Click(Win(*form->rbtnNut));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, L"Nejikikaku");
    EXPECT_EQ(boxes[0].Text, L"Broken handler.");
    EXPECT_EQ(boxes[0].Owner, Win(*form));
    EXPECT_TRUE(boxes[0].ErrorIcon);
    // The button was checked before its handler failed; the window still answers.
    EXPECT_TRUE(form->rbtnNut->Checked());
    Click(Edit());
    SelectAll();
    Type(Edit(), L"M8");
    ExpectValues(L"8", L"13", L"6.5");
}

TEST_F(Win32Window, AnErrorOnActivationIsShownOverTheDrawnWindow)
{
    // The window's drawing is held back while the activation handler runs.
    auto activate = form->OnActivate;
    form->OnActivate = [activate](TObject* sender) {
        activate(sender);
        throw Exception(u"Broken activation");
    };
    Show();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"Broken activation.");
    EXPECT_TRUE(boxes[0].OwnerDrawn);
    EXPECT_TRUE(IsWindowVisible(Win(*form->Panel1)));
    EXPECT_TRUE(IsWindowVisible(Win(*form->Image1)));
    EXPECT_EQ(TextOf(PeerLabel(*form->leditD)), W(u"ボルト頭直径 \uFF24"));
}

// Keeps the thread's dialog windows, and so every message box, from being made.
LRESULT CALLBACK RefuseDialogs(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND) {
        wchar_t cls[16] = {};
        GetClassNameW(reinterpret_cast<HWND>(wParam), cls, 16);
        if (lstrcmpW(cls, L"#32770") == 0) return 1;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// What the program writes to stderr while call runs.
std::string StderrOf(const std::function<void()>& call)
{
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    if (!file) return "(no temporary file)";
    const int saved = _dup(2);
    _dup2(_fileno(file), 2);
    call();
    std::fflush(stderr);
    _dup2(saved, 2);
    _close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

TEST_F(Win32Window, AnErrorBoxThatCannotBeShownGoesToStderr)
{
    HHOOK hook = SetWindowsHookExW(WH_CBT, &RefuseDialogs, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    const std::string written = StderrOf([&] { app->ShowException(Exception(u"ネジが見つかりません")); });
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(written, "Nejikikaku: ネジが見つかりません.\n");
}

TEST_F(Win32Window, APictureThatFailsToDecodeIsReportedOnceOutsideThePaint)
{
    Show();
    auto broken = std::make_shared<TBrokenGraphic>();
    form->Image1->SetPicture(broken);
    ASSERT_TRUE(WaitFor([&] { return broken->Decodes > 0 && !boxes.empty(); }));
    for (int i = 0; i < 3; ++i) {
        RedrawWindow(Win(*form), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Win32ProcessMessages();
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"The picture is damaged.");
    EXPECT_EQ(broken->Decodes, 1);
}

}  // namespace
