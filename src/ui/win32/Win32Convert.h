#pragma once
// Conversions between the window library's values and Win32's: texts, colours, fonts and
// the keyboard's state.

#include "base/Graphics.h"
#include "base/UnicodeString.h"
#include "ui/Input.h"

#include <windows.h>

#include <memory>
#include <utility>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 texts are UTF-16");

inline const wchar_t* WideOf(const UnicodeString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
UnicodeString FromWide(const wchar_t* s, int length);
// A window's whole text.
UnicodeString WindowText(HWND window);
// The text a message carries in its lParam (WM_SETTEXT, EM_REPLACESEL, CB_SELECTSTRING),
// which ends in a NUL; empty for none.
UnicodeString TextParameter(LPARAM lParam);
// Whether the window's text holds exactly the code units of s.
bool HasText(HWND window, const UnicodeString& s);
// An edit's selection as start and length, in code units (EM_GETSEL).
std::pair<int, int> EditSelectionOf(HWND edit);
// Whether an edit's caret or selection may move with message (a key, the left button, the
// focus, EM_SETSEL). The system never reports such a move: the selection is read after each.
bool MayMoveCaret(UINT message, WPARAM wParam);
// Gives the window the text s, unless it has it already (setting a text redraws the window
// and, for an edit, empties its undo buffer).
void SetWindowTextIfDifferent(HWND window, const UnicodeString& s);

// Whether the key (a virtual-key code) was down when the message being handled was sent.
inline bool Pressed(int key) { return (GetKeyState(key) & 0x8000) != 0; }
// A key message (WM_KEYDOWN, WM_SYSKEYDOWN) as the neutral key record, with the modifiers
// held when it was sent. Its text comes later, as the characters the system translates it
// into.
TKeyInput KeyInputOf(UINT message, WPARAM key, LPARAM lParam);
// A character message (WM_CHAR: one UTF-16 unit, a character outside the BMP in two) as the
// neutral record of a key that types it, with the modifiers held when it was sent.
TKeyInput CharInputOf(wchar_t unit);

// The window library's geometry and font heights are in pixels of a 96-dpi screen; on a
// screen of another DPI the windows show them scaled by dpi / 96, as a whole.
constexpr int kLayoutDpi = 96;
// A length in layout pixels as device pixels at dpi, rounded to the nearest.
inline int Scaled(int length, int dpi) { return dpi == kLayoutDpi ? length : MulDiv(length, dpi, kLayoutDpi); }
// The system's DPI, and the DPI of the monitor a window is on. The per-monitor functions
// come with Windows 10 1607; where they are missing, both are the screen's LOGPIXELSX.
int SystemDpi();
int MonitorDpiOf(HWND window);
// AdjustWindowRectEx for a window at dpi (the frame's metrics at that DPI where the system
// has AdjustWindowRectExForDpi, else at the system's).
bool AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);

// A plain colour as it is; a system colour as the desktop's own.
COLORREF MapColor(TColor color);

// A font made by CreateFontW, shared by every window that draws with an equal TFont and
// released with the last of them.
class TFontHandle {
public:
    explicit TFontHandle(HFONT font) : FFont(font) {}
    ~TFontHandle();
    TFontHandle(const TFontHandle&) = delete;
    TFontHandle& operator=(const TFontHandle&) = delete;
    // The font; the system's stock font when it could not be made.
    HFONT Get() const { return FFont ? FFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

private:
    HFONT FFont;
};
// The font at dpi: the layout's pixel heights are those of a 96-dpi screen.
std::shared_ptr<TFontHandle> MapFont(const TFont& font, int dpi = kLayoutDpi);

// The text measurer installed into the label layout while the backend is up: the text's
// extent in the font, from GetTextExtentPoint32W, in layout pixels (measured at 96 dpi).
TTextSize MeasureTextWithGdi(const TFont& font, const UnicodeString& text);
// The same extent at dpi, in device pixels.
TTextSize MeasureTextWithGdi(const TFont& font, const UnicodeString& text, int dpi);
