// The main window on a scaled screen: the whole window scales by dpi / 96, and a move to a
// monitor of another DPI (WM_DPICHANGED) scales it again. Run once per screen DPI by
// run_per_dpi.sh, which sets wine's LogPixels and names the DPI in NEJI_TEST_DPI; with
// NEJI_DPI_SHOTS set, the window showing ナット and M10 is saved there as dpi-<dpi>.bmp.
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/win32/Win32Backend.h"
#include "Win32Peek.h"
#include "Win32Wait.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct TRect {
    LONG Left, Top, Right, Bottom;
    friend bool operator==(const TRect&, const TRect&) = default;
    friend std::ostream& operator<<(std::ostream& out, const TRect& r)
    {
        return out << '(' << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ')';
    }
};

// What the window shows at one DPI. Rectangles are in the form's client coordinates; the
// closed size box is its window without the list.
struct TDpiCase {
    const char* Name;
    int Dpi;
    SIZE Client;
    TRect Panel, Bolt, SizeBox, EditM, Nut;
    LONG FontHeight;  // the panel's font (the layout's -20), as the controls on it have it
    bool DoubleSize;  // the drawing painted from its double-size picture
};

const TDpiCase kCases[] = {
    {"dpi96", 96, {582, 633}, {8, 8, 577, 625}, {32, 67, 121, 124}, {32, 140, 201, 172}, {328, 36, 478, 68},
     {15, 218, 574, 617}, -20, false},
    // The DPIs the window takes on a 1366 x 768 screen with a 40-pixel taskbar, under wine's
    // frame: at 144 dpi (a frame 38 high) 104, at 120 dpi (32 high) 105.
    {"dpi104", 104, {631, 686}, {9, 9, 625, 677}, {35, 73, 131, 135}, {35, 152, 218, 187}, {356, 39, 519, 74},
     {17, 237, 623, 669}, -22, false},
    {"dpi105", 105, {637, 692}, {9, 9, 631, 684}, {35, 74, 132, 136}, {35, 153, 220, 188}, {359, 40, 523, 75},
     {17, 239, 628, 675}, -22, false},
    {"dpi120", 120, {728, 791}, {10, 10, 721, 781}, {40, 84, 151, 155}, {40, 175, 251, 215}, {410, 45, 598, 85},
     {19, 273, 718, 772}, -25, true},
    {"dpi144", 144, {873, 950}, {12, 12, 866, 938}, {48, 101, 182, 187}, {48, 210, 302, 258}, {492, 54, 717, 102},
     {23, 327, 862, 926}, -30, true},
    {"dpi192", 192, {1164, 1266}, {16, 16, 1154, 1250}, {64, 134, 242, 248}, {64, 280, 402, 344},
     {656, 72, 956, 136}, {30, 436, 1148, 1234}, -40, true},
};

int ScreenDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

const TDpiCase* CaseFor(int dpi)
{
    for (const TDpiCase& c : kCases)
        if (c.Dpi == dpi) return &c;
    return nullptr;
}

TRect RectIn(HWND window, HWND form)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, form, reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right, r.bottom};
}

LONG FontHeightOf(HWND window)
{
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    if (!handle || !GetObjectW(handle, sizeof font, &font)) return 0;
    return font.lfHeight;
}

std::wstring TextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The client area of window as it is on the screen: 32-bit pixels 0x00RRGGBB, rows top down.
struct TCapture {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};
TCapture Capture(HWND window)
{
    TCapture shot;
    RECT client;
    GetClientRect(window, &client);
    shot.Width = client.right;
    shot.Height = client.bottom;
    BITMAPINFO info{};
    info.bmiHeader = {sizeof info.bmiHeader, shot.Width, -shot.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, shot.Width, shot.Height, dc, 0, 0, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const std::uint32_t*>(bits);
        shot.Pixels.assign(p, p + static_cast<size_t>(shot.Width) * static_cast<size_t>(shot.Height));
        SelectObject(memory, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return shot;
}

// A 32-bit BMP file; every pixel opaque (GDI leaves the fourth byte 0, which readers of the
// file would take for transparency).
void SaveBmp(const TCapture& shot, const std::string& path)
{
    std::vector<std::uint32_t> opaque(shot.Pixels);
    for (std::uint32_t& pixel : opaque) pixel |= 0xFF000000u;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    const DWORD size = static_cast<DWORD>(shot.Pixels.size() * 4);
    BITMAPFILEHEADER head{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) + size, 0, 0,
                          static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    BITMAPINFOHEADER info{sizeof info, shot.Width, -shot.Height, 1, 32, BI_RGB, size, 0, 0, 0, 0};
    std::fwrite(&head, sizeof head, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::fwrite(opaque.data(), 4, opaque.size(), file);
    std::fclose(file);
}

TRect AsRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The monitor window is on: its rectangle and its work area.
MONITORINFO MonitorOf(HWND window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor;
}

// What the system's frame of window adds to the client's size at dpi.
SIZE FrameAt(HWND window, int dpi)
{
    using TAdjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<TAdjust>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT r{0, 0, 0, 0};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
    if (adjust)
        adjust(&r, style, FALSE, exStyle, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

class Win32Dpi : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<TApplication>(u"C:\\Program Files\\NejiKikaku\\NejiKikaku.exe");
        app->SetBackend(CreateWin32Backend());
        app->Initialize();
        app->CreateForm(form);
        const TActivationWatch activated(*form);
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitFor([&] { return WindowReady(*form) && activated(); }))
            << "the window did not become active with the focus on ボルト";
        // ナット and M10, as in the screenshots.
        form->rbtnNut->UserClick();
        form->cboxTapSize->UserChoose(5);
        Paint();
    }

    void TearDown() override
    {
        app.reset();
        Win32ProcessMessages();
    }

    void Paint()
    {
        Win32ProcessMessages();
        RedrawWindow(Win(*form), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Win32ProcessMessages();
    }

    static HWND Win(const TControl& control) { return PeerWindow(control); }

    // Everything the table row says, as the windows show it now.
    void ExpectShownAs(const TDpiCase& c)
    {
        SCOPED_TRACE(c.Name);
        HWND window = Win(*form);
        EXPECT_EQ(RectIn(Win(*form->Panel1), window), c.Panel);
        EXPECT_EQ(RectIn(Win(*form->rbtnBolt), window), c.Bolt);
        EXPECT_EQ(RectIn(Win(*form->cboxTapSize), window), c.SizeBox);
        EXPECT_EQ(RectIn(Win(*form->leditM), window), c.EditM);
        EXPECT_EQ(RectIn(Win(*form->Image2), window), c.Nut);
        EXPECT_EQ(FontHeightOf(Win(*form->leditM)), c.FontHeight);
        EXPECT_EQ(FontHeightOf(Win(*form->rbtnNut)), c.FontHeight);
        const TPicture& nut = form->Image2->Picture();
        EXPECT_EQ(PeerDrawnGraphic(*form->Image2), c.DoubleSize ? nut.DoubleSize() : nut.Graphic());

        // Each label sits on its edit's left edge, the layout's 3-pixel gap above it (scaled;
        // the label's top, its height and the edit's top are each rounded to a pixel, so the
        // gap is the scaled one to a pixel), and holds its whole caption in the label's own font.
        for (TLabeledEdit* edit : {form->leditM, form->leditD, form->leditH}) {
            HWND label = PeerLabel(*edit);
            const std::wstring caption = TextOf(label);
            SCOPED_TRACE(caption);
            const TRect l = RectIn(label, window), e = RectIn(Win(*edit), window);
            EXPECT_EQ(l.Left, e.Left);
            EXPECT_NEAR(e.Top - l.Bottom, 3.0 * c.Dpi / 96, 1.0);
            HDC dc = GetDC(label);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
            SIZE text{};
            GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            SelectObject(dc, old);
            ReleaseDC(label, dc);
            EXPECT_GE(l.Right - l.Left, text.cx);
            EXPECT_GE(l.Bottom - l.Top, metrics.tmHeight);
        }
    }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
};

TEST_F(Win32Dpi, WindowScalesAsAWholeWithTheScreensDpi)
{
    const int dpi = ScreenDpi();
    if (const char* wanted = std::getenv("NEJI_TEST_DPI")) {
        ASSERT_EQ(dpi, std::atoi(wanted)) << "LogPixels was not taken";
    }
    const TDpiCase* c = CaseFor(dpi);
    ASSERT_NE(c, nullptr) << "no row for " << dpi << " dpi";
    RECT client;
    GetClientRect(Win(*form), &client);
    EXPECT_EQ(client.right, c->Client.cx);
    EXPECT_EQ(client.bottom, c->Client.cy);
    ExpectShownAs(*c);

    // Where the drawing's pixels are shown one for one (96 and 192 dpi), the screen holds
    // exactly the picture painted: nothing enlarged, nothing blurred.
    const TCapture shot = Capture(Win(*form));
    if (const char* folder = std::getenv("NEJI_DPI_SHOTS"))
        SaveBmp(shot, std::string(folder) + "/dpi-" + std::to_string(dpi) + ".bmp");
    if (dpi == 96 || dpi == 192) {
        const TGraphic* drawn = PeerDrawnGraphic(*form->Image2);
        ASSERT_NE(drawn, nullptr);
        const TPixelImage& pixels = drawn->Pixels();
        const TRect at = c->Nut;
        ASSERT_EQ(at.Right - at.Left, pixels.Width);
        ASSERT_EQ(at.Bottom - at.Top, pixels.Height);
        ASSERT_LE(at.Bottom, shot.Height);
        int different = 0;
        for (int y = 0; y < pixels.Height; ++y)
            for (int x = 0; x < pixels.Width; ++x)
                if ((shot.Pixels[static_cast<size_t>(at.Top + y) * static_cast<size_t>(shot.Width) +
                                 static_cast<size_t>(at.Left + x)] ^ pixels.At(x, y)) & 0xFFFFFFu)
                    ++different;
        EXPECT_EQ(different, 0);
    }
}

TEST_F(Win32Dpi, MovedToAMonitorOfAnotherDpiTheWindowScalesAgainAndTakesTheSuggestedRectangle)
{
    HWND window = Win(*form);
    RECT start;
    GetWindowRect(window, &start);
    const TDpiCase* home = CaseFor(ScreenDpi());
    ASSERT_NE(home, nullptr);
    // To every other DPI of the table, and home again: nothing is left of the scale before.
    std::vector<const TDpiCase*> moves;
    for (const TDpiCase& c : kCases)
        if (&c != home) moves.push_back(&c);
    moves.push_back(home);
    for (const TDpiCase* c : moves) {
        SCOPED_TRACE(c->Name);
        // A rectangle as the system suggests one: somewhere else, and of the size the new
        // DPI asks for, the client in the window's frame (wine draws it at the system's DPI
        // whatever the message says).
        RECT outer, client;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        const SIZE frame{outer.right - outer.left - client.right, outer.bottom - outer.top - client.bottom};
        const RECT suggested{start.left + 10, start.top + 20, start.left + 10 + c->Client.cx + frame.cx,
                             start.top + 20 + c->Client.cy + frame.cy};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(c->Dpi, c->Dpi), reinterpret_cast<LPARAM>(&suggested));
        Paint();
        RECT now;
        GetWindowRect(window, &now);
        EXPECT_EQ(now.left, suggested.left);
        EXPECT_EQ(now.top, suggested.top);
        EXPECT_EQ(now.right, suggested.right);
        EXPECT_EQ(now.bottom, suggested.bottom);
        ExpectShownAs(*c);
    }
}

// The window cannot be made smaller than its layout at the DPI in use; maximised, the layout
// keeps its size and stands in the middle of the client area; restored, all is as before.
TEST_F(Win32Dpi, TheLayoutKeepsItsSizeNoSmallerAndInTheMiddleOfAMaximisedWindow)
{
    const TDpiCase* c = CaseFor(ScreenDpi());
    ASSERT_NE(c, nullptr);
    HWND window = Win(*form);
    RECT outer, client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    const SIZE frame{outer.right - outer.left - client.right, outer.bottom - outer.top - client.bottom};
    MINMAXINFO limits{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, c->Client.cx + frame.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, c->Client.cy + frame.cy);
    SetWindowPos(window, nullptr, 0, 0, 120, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Paint();
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, c->Client.cx);
    EXPECT_EQ(client.bottom, c->Client.cy);

    ShowWindow(window, SW_MAXIMIZE);
    Paint();
    GetClientRect(window, &client);
    ASSERT_GT(client.right, c->Client.cx);
    ASSERT_GT(client.bottom, c->Client.cy);
    // Every rectangle of the row moved by half of what the client has to spare each way.
    const LONG dx = (client.right - c->Client.cx) / 2, dy = (client.bottom - c->Client.cy) / 2;
    const auto moved = [dx, dy](TRect r) { return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; };
    TDpiCase centred = *c;
    centred.Panel = moved(c->Panel);
    centred.Bolt = moved(c->Bolt);
    centred.SizeBox = moved(c->SizeBox);
    centred.EditM = moved(c->EditM);
    centred.Nut = moved(c->Nut);
    ExpectShownAs(centred);

    ShowWindow(window, SW_RESTORE);
    Paint();
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, c->Client.cx);
    EXPECT_EQ(client.bottom, c->Client.cy);
    ExpectShownAs(*c);
}

// On the screen of a 1366 x 768 laptop with a 40-pixel taskbar along its bottom (run_per_dpi.sh
// starts a panel there): at 120 and 144 dpi the window at the screen's DPI would be taller than
// the 728 rows of the work area. It shows at the largest DPI at which the whole window fits,
// everything in proportion (the table's row of that DPI), inside the work area.
TEST_F(Win32Dpi, OnALaptopScreenTheWholeWindowFitsTheWorkArea)
{
    HWND window = Win(*form);
    const MONITORINFO monitor = MonitorOf(window);
    const RECT& work = monitor.rcWork;
    ASSERT_EQ(AsRect(monitor.rcMonitor), (TRect{0, 0, 1366, 768}));
    ASSERT_EQ(AsRect(work), (TRect{0, 0, 1366, 728})) << "the taskbar is not out of the work area";
    const int screen = ScreenDpi();
    const SIZE frame = FrameAt(window, screen);
    RECT client, outer;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    // The whole window inside the work area.
    EXPECT_GE(outer.left, work.left);
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);
    EXPECT_EQ(outer.right - outer.left, client.right + frame.cx);
    EXPECT_EQ(outer.bottom - outer.top, client.bottom + frame.cy);
    // At the DPI it was fitted to, as that DPI's row shows the window, and the next DPI up would
    // not fit: 633 * (dpi + 1) / 96 rows and the frame are more than the work area's 728.
    const TDpiCase* fitted = nullptr;
    for (const TDpiCase& c : kCases)
        if (c.Client.cx == client.right && c.Client.cy == client.bottom) fitted = &c;
    ASSERT_NE(fitted, nullptr) << "no row for a client of " << client.right << " x " << client.bottom;
    EXPECT_LT(fitted->Dpi, screen);
    EXPECT_GT(MulDiv(633, fitted->Dpi + 1, 96) + frame.cy, work.bottom - work.top);
    ExpectShownAs(*fitted);
    const TCapture shot = Capture(window);
    if (const char* folder = std::getenv("NEJI_DPI_SHOTS"))
        SaveBmp(shot, std::string(folder) + "/laptop-" + std::to_string(screen) + ".bmp");
}

// On a screen smaller than the window at 96 dpi (run_per_dpi.sh: 800 x 600 with a 40-pixel
// taskbar): the window keeps the layout's size, and its top-left corner and caption are on the
// screen, inside the work area.
TEST_F(Win32Dpi, OnAScreenSmallerThanTheWindowItKeepsItsSizeWithItsCaptionInTheWorkArea)
{
    HWND window = Win(*form);
    const MONITORINFO monitor = MonitorOf(window);
    const RECT& work = monitor.rcWork;
    ASSERT_EQ(AsRect(work), (TRect{0, 0, 800, 560})) << "the taskbar is not out of the work area";
    ASSERT_EQ(ScreenDpi(), 96);
    RECT client, outer, caption;
    GetClientRect(window, &client);
    GetWindowRect(window, &outer);
    EXPECT_EQ(client.right, 582);
    EXPECT_EQ(client.bottom, 633);
    // The window is put at the work area's top; the window manager may still draw its own
    // frame there, which can put the window's outer border (never its caption) a few pixels
    // higher.
    const int border = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    EXPECT_GE(outer.left, work.left - border);
    EXPECT_GE(outer.top, work.top - border);
    EXPECT_LE(outer.right, work.right + border);
    // The caption: from the window's top border to the client's top, on the screen.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    caption = {outer.left, outer.top + border, outer.right, origin.y};
    EXPECT_GE(caption.top, work.top);
    EXPECT_LT(caption.top, caption.bottom);
    EXPECT_LE(caption.bottom, work.bottom);
    ExpectShownAs(kCases[0]);
}

}  // namespace
