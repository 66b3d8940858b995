// The Windows start-up baseline: the smallest Win32 program that shows what the main window
// shows when it opens, without the window library. A window of 582 x 633 client pixels with
// a panel, the "ボルト・ナット" group with its two radio buttons, an editable combo box with
// the 17 sizes, three edits with labels above them, "Tahoma" fonts of height -13 and -20,
// and the bolt drawing (560 x 410), decoded from a resource by the Windows Imaging Component
// as the program decodes it.
//
// Honours NEJI_EXIT_AFTER_FIRST_FRAME=1 exactly as the program does: it ends with exit code 0
// once the window is active and has painted everything. See docs/performance.md.
#include <windows.h>
#include <commctrl.h>
#include <wincodec.h>

#include <cstdint>
#include <vector>

namespace {

struct TPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
};
// Filled by wWinMain before ShowWindow and read by PanelProc on every WM_PAINT; a Width of 0 means
// no picture and the panel then draws only its edge.
TPicture gPicture;
HWND gWindow = nullptr;

// Reads the named RCDATA resource and decodes it with WIC through a chain of factory, memory
// stream, decoder, frame 0 and a converter to 32bpp BGR. The chain stops at the first failing call
// and returns an empty picture. Width and Height are set only once CopyPixels succeeds, so Pixels
// may be sized while Width stays 0.
TPicture DecodeResource(const wchar_t* name)
{
    TPicture picture;
    HRSRC info = FindResourceW(nullptr, name, MAKEINTRESOURCEW(10));  // RT_RCDATA
    HGLOBAL handle = info ? LoadResource(nullptr, info) : nullptr;
    const auto* bytes = handle ? static_cast<const BYTE*>(LockResource(handle)) : nullptr;
    if (!bytes) return picture;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapDecoder* decoder = nullptr;
    IWICBitmapFrameDecode* frame = nullptr;
    IWICFormatConverter* converter = nullptr;
    UINT w = 0, h = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes), SizeofResource(nullptr, info))) &&
        SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
        SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
        SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                        WICBitmapPaletteTypeCustom)) &&
        SUCCEEDED(converter->GetSize(&w, &h))) {
        picture.Pixels.resize(static_cast<size_t>(w) * h);
        // One pixel is four bytes, so the stride is w * 4 and the buffer is w * h * 4; for 560 x
        // 410 that is 2240 bytes a row and 918,400 in all.
        if (SUCCEEDED(converter->CopyPixels(nullptr, w * 4, w * h * 4, reinterpret_cast<BYTE*>(picture.Pixels.data())))) {
            picture.Width = static_cast<int>(w);
            picture.Height = static_cast<int>(h);
        }
    }
    // Releases whichever interfaces were obtained, newest first; the ones left null by an early
    // failure are skipped.
    for (IUnknown* p : {static_cast<IUnknown*>(converter), static_cast<IUnknown*>(frame),
                        static_cast<IUnknown*>(decoder), static_cast<IUnknown*>(stream),
                        static_cast<IUnknown*>(factory)})
        if (p) p->Release();
    return picture;
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Fills with the button face colour and returns 1 to report the background as erased, so the
    // default handler does not erase it again.
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r;
        GetClientRect(window, &r);
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        if (gPicture.Width > 0) {
            BITMAPINFO bi{};
            // The negative height makes the DIB top-down, matching the row order CopyPixels wrote;
            // the picture goes at 7,210 in the panel's client coordinates.
            bi.bmiHeader = {sizeof bi.bmiHeader, gPicture.Width, -gPicture.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            SetDIBitsToDevice(dc, 7, 210, static_cast<DWORD>(gPicture.Width), static_cast<DWORD>(gPicture.Height), 0,
                              0, 0, static_cast<UINT>(gPicture.Height), gPicture.Pixels.data(), &bi, DIB_RGB_COLORS);
        }
        EndPaint(window, &ps);
        return 0;
    }
    // The labels, group box and radio buttons ask their parent for colours; the button face brush
    // keeps their backgrounds the same as the panel's.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posting the quit message makes GetMessageW return 0, which ends the message loop.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Creates a visible child at a rectangle relative to its parent and gives it the font; FALSE asks
// for no redraw, since nothing has been shown yet.
HWND Child(const wchar_t* cls, const wchar_t* text, DWORD style, DWORD exStyle, int x, int y, int w, int h, HWND parent,
           HFONT font)
{
    HWND child = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return child;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    wchar_t value[4] = {};
    // The call returns the value's length when it fits, so a length of 1 and a first character '1'
    // accept only the exact value "1"; "10" returns 2 and is refused.
    const bool exitAfterFirstFrame = GetEnvironmentVariableW(L"NEJI_EXIT_AFTER_FIRST_FRAME", value, 4) == 1 && value[0] == L'1';

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = L"BaselineWindow";
    RegisterClassExW(&wc);
    // The same class description is registered a second time for the panel, with only the
    // procedure and the name changed.
    wc.lpfnWndProc = &PanelProc;
    wc.lpszClassName = L"BaselinePanel";
    RegisterClassExW(&wc);

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, 582, 633};
    // Grows the 582 x 633 client rectangle by the frame and title bar, so the window's client area
    // comes out at exactly that size.
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_APPWINDOW);
    gWindow = CreateWindowExW(WS_EX_APPWINDOW, L"BaselineWindow", L"ネジ規格", style, CW_USEDEFAULT, CW_USEDEFAULT,
                              frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    HFONT small = CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Tahoma");
    SendMessageW(gWindow, WM_SETFONT, reinterpret_cast<WPARAM>(small), FALSE);
    HWND panel = Child(L"BaselinePanel", L"", WS_CLIPCHILDREN, 0, 8, 8, 569, 617, gWindow, font);
    gPicture = DecodeResource(L"BOLT");
    Child(L"BUTTON", L"ボルト・ナット", BS_GROUPBOX, 0, 7, 15, 226, 185, panel, font);
    HWND bolt = Child(L"BUTTON", L"ボルト", BS_RADIOBUTTON | WS_TABSTOP, 0, 24, 59, 89, 57, panel, font);
    SendMessageW(bolt, BM_SETCHECK, BST_CHECKED, 0);
    Child(L"BUTTON", L"ナット", BS_RADIOBUTTON, 0, 119, 59, 89, 57, panel, font);
    // For a CBS_DROPDOWN box the height of 300 includes the drop-down list, not just the edit
    // field.
    HWND combo = Child(L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0, 24, 132, 169,
                       300, panel, font);
    for (const wchar_t* size : {L"M3×0.5", L"M4×0.7", L"M5×0.8", L"M6×1.0", L"M8×1.25", L"M10×1.5", L"M12×1.75",
                                L"M14×2.0", L"M16×2.0", L"M20×2.5", L"M24×3.0", L"M30×3.5", L"M36×4.0", L"M42×4.5",
                                L"M48×5.0", L"M56×5.5", L"M64×6.0"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    SendMessageW(combo, CB_SETMINVISIBLE, 8, 0);
    SetWindowTextW(combo, L"-ネジ呼び寸法");
    const struct {
        const wchar_t* Label;
        int Top;
    } edits[] = {{L"M", 28}, {L"ボルト頭直径 Ｄ", 96}, {L"ボルト頭高さ Ｈ", 160}};
    for (const auto& e : edits) {
        // Each label sits 27 pixels above its edit and is 24 high; for the edit at 96 the label
        // spans 69 to 93.
        Child(L"STATIC", e.Label, SS_LEFT | SS_NOPREFIX, 0, 320, e.Top - 27, 150, 24, panel, font);
        Child(L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 320, e.Top, 150, 32, panel, font);
    }
    ShowWindow(gWindow, show);
    SetFocus(bolt);
    UpdateWindow(gWindow);

    MSG msg;
    while (true) {
        // PeekMessageW also reports a pending WM_PAINT, so an active window with nothing queued
        // has painted everything; the loop then ends without waiting for input.
        if (exitAfterFirstFrame && GetActiveWindow() == gWindow && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) break;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) break;
        // Gives Tab and arrow key navigation among the WS_TABSTOP children; the messages it
        // handles are not dispatched again.
        if (IsDialogMessageW(gWindow, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The window and its children go first, so the fonts they were given are deleted only once
    // nothing uses them.
    DestroyWindow(gWindow);
    DeleteObject(font);
    DeleteObject(small);
    CoUninitialize();
    return 0;
}
