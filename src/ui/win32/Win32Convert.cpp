/*
 * Converts between Win32's wide strings, messages and units and the library's text, key input,
 * colours and fonts. Window text is read with GetWindowTextLengthW and GetWindowTextW. HasText
 * compares lengths first, so most differing texts cost no copy, and SetWindowTextIfDifferent
 * builds on it. The DPI lookups fall back from the per-window answer to the system's and then to
 * the screen context's when the newer user32 functions are missing. Fonts are shared through a
 * cache of weak pointers, and text measurement keeps one memory device context with the last font
 * selected.
 */
#include "ui/win32/Win32Convert.h"

#include <algorithm>
#include <cwchar>
#include <map>
#include <string>
#include <tuple>

// Takes exactly length UTF-16 units, so the text need not end in a null. A null pointer, or a
// length of zero or less, gives the empty string.
UnicodeString FromWide(const wchar_t* s, int length)
{
    if (!s || length <= 0) return {};
    return UnicodeString(std::u16string_view(reinterpret_cast<const char16_t*>(s), static_cast<size_t>(length)));
}

UnicodeString WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // The buffer has room for the terminating null that GetWindowTextW writes. It is then cut to
    // the count actually copied, which may be shorter than the length first reported, and to empty
    // on failure.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int got = GetWindowTextW(window, reinterpret_cast<wchar_t*>(text.data()), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return UnicodeString(std::move(text));
}

UnicodeString TextParameter(LPARAM lParam)
{
    const auto* text = reinterpret_cast<const wchar_t*>(lParam);
    // wcslen is capped at 0x7FFFFFFF so that the length fits the int FromWide takes. A null lParam
    // gives the empty string.
    return text ? FromWide(text, static_cast<int>(std::min<size_t>(std::wcslen(text), 0x7FFFFFFF))) : UnicodeString();
}

bool HasText(HWND window, const UnicodeString& s)
{
    const int length = GetWindowTextLengthW(window);
    if (length != s.Length()) return false;
    return WindowText(window) == s;
}

std::pair<int, int> EditSelectionOf(HWND edit)
{
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // EM_GETSEL reports a start and an end. They are ordered first, so a start of 7 and an end of
    // 3 give start 3 and length 4.
    if (end < start) std::swap(start, end);
    return {static_cast<int>(start), static_cast<int>(end - start)};
}

// True for the messages after which the edit's caret or selection may have moved: keys,
// left-button clicks, focus and EM_SETSEL. A mouse move counts only while the left button is held,
// as in a drag selection.
bool MayMoveCaret(UINT message, WPARAM wParam)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_SETFOCUS:
    case EM_SETSEL: return true;
    case WM_MOUSEMOVE: return (wParam & MK_LBUTTON) != 0;
    default: return false;
    }
}

void SetWindowTextIfDifferent(HWND window, const UnicodeString& s)
{
    // Setting the text only when it differs spares the window a needless WM_SETTEXT and the
    // notifications that follow it.
    if (!HasText(window, s)) SetWindowTextW(window, WideOf(s));
}

namespace {

unsigned HeldModifiers()
{
    unsigned held = 0;
    // Each modifier is read through Pressed. Either Windows key counts as ssMeta.
    if (Pressed(VK_SHIFT)) held |= ssShift;
    if (Pressed(VK_CONTROL)) held |= ssCtrl;
    if (Pressed(VK_MENU)) held |= ssAlt;
    if (Pressed(VK_LWIN) || Pressed(VK_RWIN)) held |= ssMeta;
    return held;
}

}  // namespace

TKeyInput KeyInputOf(UINT message, WPARAM key, LPARAM lParam)
{
    TKeyInput input;
    // Only the keys listed are named. Any other virtual key leaves input.Key at its default, but
    // the modifiers are still filled in.
    switch (key) {
    case VK_BACK: input.Key = TKey::Backspace; break;
    case VK_DELETE: input.Key = TKey::Delete; break;
    case VK_INSERT: input.Key = TKey::Insert; break;
    case VK_RETURN: input.Key = TKey::Enter; break;
    case VK_ESCAPE: input.Key = TKey::Escape; break;
    case VK_TAB: input.Key = TKey::Tab; break;
    case VK_SPACE: input.Key = TKey::Space; break;
    case VK_LEFT: input.Key = TKey::Left; break;
    case VK_RIGHT: input.Key = TKey::Right; break;
    case VK_UP: input.Key = TKey::Up; break;
    case VK_DOWN: input.Key = TKey::Down; break;
    case VK_HOME: input.Key = TKey::Home; break;
    case VK_END: input.Key = TKey::End; break;
    case VK_PRIOR: input.Key = TKey::PageUp; break;
    case VK_NEXT: input.Key = TKey::PageDown; break;
    case VK_F4: input.Key = TKey::F4; break;
    case 'A': input.Key = TKey::A; break;
    case 'C': input.Key = TKey::C; break;
    case 'V': input.Key = TKey::V; break;
    case 'X': input.Key = TKey::X; break;
    case 'Y': input.Key = TKey::Y; break;
    case 'Z': input.Key = TKey::Z; break;
    default: break;
    }
    input.Shift = HeldModifiers();
    // WM_SYSKEYDOWN says in its context bit whether Alt is down.
    if (message == WM_SYSKEYDOWN && (lParam & (1L << 29)) != 0) input.Shift |= ssAlt;
    return input;
}

TKeyInput CharInputOf(wchar_t unit)
{
    TKeyInput input;
    input.Shift = HeldModifiers();
    // The one UTF-16 unit becomes the whole text, so each half of a surrogate pair arrives as a
    // separate one-unit input.
    const char16_t text[] = {static_cast<char16_t>(unit), u'\0'};
    input.Text = UnicodeString(text);
    return input;
}

namespace {

// A function of user32 that older systems lack, looked up once; nullptr where it is missing.
template <typename Function>
Function User32Function(const char* name)
{
    // GetModuleHandleW takes no reference on user32, so nothing has to be freed. The cast through
    // void* turns GetProcAddress's result into the wanted function type.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

using TGetDpiForSystem = UINT(WINAPI*)();
using TGetDpiForWindow = UINT(WINAPI*)(HWND);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

int ScreenDpi()
{
    int dpi = 0;
    if (HDC screen = GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSX);
        ReleaseDC(nullptr, screen);
    }
    // A missing device context or a failed query, either of which leaves 0, falls back to
    // kLayoutDpi.
    return dpi > 0 ? dpi : kLayoutDpi;
}

}  // namespace

int SystemDpi()
{
    // The static keeps the lookup for the life of the process. A missing function or an answer of
    // 0 falls back to the screen context's LOGPIXELSX.
    static const auto getDpiForSystem = User32Function<TGetDpiForSystem>("GetDpiForSystem");
    const int dpi = getDpiForSystem ? static_cast<int>(getDpiForSystem()) : 0;
    return dpi > 0 ? dpi : ScreenDpi();
}

int MonitorDpiOf(HWND window)
{
    static const auto getDpiForWindow = User32Function<TGetDpiForWindow>("GetDpiForWindow");
    // A null window, a missing function or an answer of 0 falls back to SystemDpi.
    const int dpi = getDpiForWindow && window ? static_cast<int>(getDpiForWindow(window)) : 0;
    return dpi > 0 ? dpi : SystemDpi();
}

bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi)
{
    static const auto adjustForDpi = User32Function<TAdjustWindowRectExForDpi>("AdjustWindowRectExForDpi");
    // Without AdjustWindowRectExForDpi the rectangle is adjusted at the system's metrics, whatever
    // dpi was asked for. The menu flag is always FALSE here.
    if (adjustForDpi) return adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi)) != 0;
    return AdjustWindowRectEx(&rect, style, FALSE, exStyle) != 0;
}

COLORREF MapColor(TColor color)
{
    // A value whose top byte is all set names a system colour by its low byte, so 0xFF000005 reads
    // GetSysColor(5). clDefault becomes the button face colour. Any other value keeps its low 24
    // bits as an RGB COLORREF.
    if ((color & 0xFF000000u) == 0xFF000000u) return GetSysColor(static_cast<int>(color & 0xFFu));
    if (color == clDefault) return GetSysColor(COLOR_BTNFACE);
    return static_cast<COLORREF>(color & 0xFFFFFFu);
}

TFontHandle::~TFontHandle()
{
    if (FFont) DeleteObject(FFont);
}

namespace {

using TFontKey = std::tuple<std::u16string, int, std::uint8_t, TFontStyles>;

std::map<TFontKey, std::weak_ptr<TFontHandle>>& FontCache()
{
    // With weak pointers, a font is deleted once no holder keeps it. Its expired entry stays in
    // the map and is overwritten the next time the same key is asked for.
    static std::map<TFontKey, std::weak_ptr<TFontHandle>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<TFontHandle> MapFont(const TFont& font, int dpi)
{
    auto& cache = FontCache();
    // The key holds the scaled height, so one font at two dpi values that scale to different
    // heights gives two entries and two handles.
    const int height = Scaled(font.Height, dpi);
    const TFontKey key{font.Name.str(), height, font.Charset, font.Style};
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto shared = it->second.lock()) return shared;
    }
    const auto has = [&](TFontStyle s) { return (font.Style & static_cast<TFontStyles>(s)) != 0; };
    // The layout's charset numbers are the system's own; a negative height is the character
    // height in pixels, as CreateFontW takes it.
    HFONT handle = CreateFontW(height, 0, 0, 0, has(TFontStyle::fsBold) ? FW_BOLD : FW_NORMAL,
                               has(TFontStyle::fsItalic), has(TFontStyle::fsUnderline), has(TFontStyle::fsStrikeOut),
                               font.Charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                               DEFAULT_PITCH | FF_DONTCARE, WideOf(font.Name));
    // Should CreateFontW fail, the handle stands for the system's stock font instead.
    auto shared = std::make_shared<TFontHandle>(handle);
    cache[key] = shared;
    return shared;
}

namespace {

// One memory device context for every measurement, made on first use: the layout measures
// its labels many times while the window is built. The font last measured with stays
// selected and alive, so that measuring again in it makes no new font: the labels are
// measured before any window holds their font.
class TMeasureDC {
public:
    TMeasureDC() : FDC(CreateCompatibleDC(nullptr)) {}
    ~TMeasureDC()
    {
        if (FDC && FOriginal) SelectObject(FDC, FOriginal);
        if (FDC) DeleteDC(FDC);
    }
    TMeasureDC(const TMeasureDC&) = delete;
    TMeasureDC& operator=(const TMeasureDC&) = delete;

    // The context with font selected; nullptr when there is none.
    HDC With(const TFont& font, int dpi)
    {
        if (!FDC) return nullptr;
        auto handle = MapFont(font, dpi);
        // SelectObject is called only when the font changes, so repeated measurements in one font
        // select nothing. The first selection returns the context's own font, which is kept so it
        // can be put back.
        if (handle != FFont) {
            HGDIOBJ old = SelectObject(FDC, handle->Get());
            if (!FOriginal) FOriginal = old;
            // Holding the shared pointer keeps the selected font alive. The cache's weak pointer
            // alone would let it be deleted while still selected.
            FFont = std::move(handle);
        }
        return FDC;
    }

private:
    HDC FDC;
    HGDIOBJ FOriginal = nullptr;  // the context's own font, put back before it goes
    std::shared_ptr<TFontHandle> FFont;
};

}  // namespace

TTextSize MeasureTextWithGdi(const TFont& font, const UnicodeString& text)
{
    return MeasureTextWithGdi(font, text, kLayoutDpi);
}

TTextSize MeasureTextWithGdi(const TFont& font, const UnicodeString& text, int dpi)
{
    // A function-local static, made on the first call and destroyed at program exit.
    static TMeasureDC measure;
    HDC dc = measure.With(font, dpi);
    if (!dc) return {0, 0};
    SIZE size{0, 0};
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The height comes from tmHeight even when the text is empty, whose width stays 0. The height
    // that GetTextExtentPoint32W reports is not used.
    if (!text.IsEmpty()) GetTextExtentPoint32W(dc, WideOf(text), text.Length(), &size);
    return {static_cast<int>(size.cx), static_cast<int>(metrics.tmHeight)};
}
