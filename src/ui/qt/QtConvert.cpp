/*
 * Translates the window library's values to Qt's and back: UTF-16 strings pass unit for unit,
 * TColor becomes QColor, TFont becomes QFont, key events become TKeyInput, and pixel buffers are
 * wrapped as QImage. System colours resolve through one process-wide optional desktop palette.
 * AdoptDesktopPalette fills that palette when the application's palette differs from the style's
 * standard one. MapColor, MapTextColor and SystemPalette read it, and fall back to the fixed table
 * when it is empty. AdoptDesktopPalette must run after the style is set, since it compares against
 * that style's standard palette.
 */
#include "ui/qt/QtConvert.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

QString ToQString(const UnicodeString& s)
{
    // Both sides hold UTF-16 code units, so the text is passed with its length and needs no
    // terminator.
    return QString::fromUtf16(s.c_str(), s.Length());
}

UnicodeString FromQString(const QString& s)
{
    // Builds the string from a view over QString's code units, with size() as the count, so no
    // re-encoding takes place.
    return UnicodeString(std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                             static_cast<size_t>(s.size())));
}

bool SameText(const QString& q, const UnicodeString& s)
{
    // The comparison is exact per code unit, so it is case-sensitive.
    return QStringView(q) == QStringView(s.c_str(), s.Length());
}

namespace {

// A colour whose top byte is all ones names a system colour by its low bits; any other value is
// read as red, green and blue bytes by MapColor.
constexpr bool IsSystemColor(TColor color) { return (color & 0xFF000000u) == 0xFF000000u; }

// The classic desktop's default system colours, indexed by the low byte.
QColor FixedColor(TColor color)
{
    static constexpr std::array<QRgb, 31> system = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0xF0F0F0, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
    };
    // Only the low 24 bits index the table, so the flag byte does not matter here; FixedPalette
    // passes its system colour constants straight through this.
    const std::uint32_t index = color & 0xFFFFFFu;
    // An index past the end of the table gets one fixed value instead of reading out of bounds.
    return QColor(index < system.size() ? system[index] : 0xF0F0F0u);
}

// The palette role that plays the part of a system colour; NColorRoles for the parts a
// palette does not describe (captions, borders, the desktop), which keep their fixed colour.
QPalette::ColorRole RoleOf(TColor color)
{
    // Only the low 24 bits choose the role; MapColor calls this only for system colours.
    switch (color & 0xFFFFFFu) {
    case 4: case 15: case 30: return QPalette::Window;   // menu, button face, menu bar
    case 5: return QPalette::Base;                        // window (the ground of edits)
    case 7: case 8: return QPalette::WindowText;          // menu text, window text
    case 13: case 29: return QPalette::Highlight;         // highlight, menu highlight
    case 14: return QPalette::HighlightedText;
    case 16: return QPalette::Dark;                       // button shadow
    case 17: return QPalette::PlaceholderText;            // grey text
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;                      // button highlight
    case 21: return QPalette::Shadow;                     // 3D dark shadow
    case 22: return QPalette::Midlight;                   // 3D light
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    case 26: return QPalette::Link;                       // hot-tracked item
    default: return QPalette::NColorRoles;
    }
}

// A function-local static, created on first use, holds the single desktop palette shared by all
// callers; it starts empty, which means the fixed table answers.
std::optional<QPalette>& DesktopPalette()
{
    static std::optional<QPalette> palette;
    return palette;
}

}  // namespace

QColor MapColor(TColor color)
{
    // clDefault is treated as the button face, so a control with no colour of its own takes that
    // colour.
    if (color == clDefault) color = clBtnFace;
    if (IsSystemColor(color)) {
        const QPalette::ColorRole role = RoleOf(color);
        // The desktop palette supplies the colour only where the part has a role; otherwise, or
        // before a palette is adopted, the fixed table answers.
        if (DesktopPalette() && role != QPalette::NColorRoles) return DesktopPalette()->color(QPalette::Active, role);
        return FixedColor(color);
    }
    // A plain colour stores red in the lowest byte, then green, then blue: 0x00804020 gives red
    // 0x20, green 0x40, blue 0x80.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

QColor MapTextColor(TColor color, QPalette::ColorRole role)
{
    // Only the exact window-text system colour is redirected to the caller's role, and only while
    // a desktop palette is set; every other colour goes through MapColor.
    if (color == clWindowText && DesktopPalette()) return DesktopPalette()->color(QPalette::Active, role);
    return MapColor(color);
}

QFont MapFont(const TFont& font)
{
    QFont q(ToQString(font.Name));
    q.setStyleHint(QFont::SansSerif);
    // A negative height is the character size used as is: -12 gives a 12-pixel font. A height of
    // zero leaves QFont's default size.
    if (font.Height < 0) {
        q.setPixelSize(-font.Height);
    } else if (font.Height > 0) {
        // A positive height is the whole cell: shrink the character size until the cell fits.
        q.setPixelSize(font.Height);
        // Example: Height 16 with a measured cell of 19 pixels becomes round(16*16/19) = 13; the
        // result is not measured again.
        const int cell = QFontMetrics(q).height();
        if (cell > font.Height)
            q.setPixelSize(std::max(1, static_cast<int>(std::lround(double(font.Height) * font.Height / cell))));
    }
    // TFontStyles is a bit set, and each style's bit is tested in it.
    const auto has = [&](TFontStyle s) { return (font.Style & static_cast<TFontStyles>(s)) != 0; };
    q.setBold(has(TFontStyle::fsBold));
    q.setItalic(has(TFontStyle::fsItalic));
    q.setUnderline(has(TFontStyle::fsUnderline));
    q.setStrikeOut(has(TFontStyle::fsStrikeOut));
    return q;
}

QPalette FixedPalette()
{
    QPalette p;
    // Every role is set for all colour groups from the fixed table, whatever desktop palette has
    // been adopted.
    const auto set = [&](QPalette::ColorRole role, TColor c) { p.setColor(role, FixedColor(c)); };
    set(QPalette::Window, clBtnFace);
    set(QPalette::WindowText, clWindowText);
    set(QPalette::Base, clWindow);
    set(QPalette::AlternateBase, cl3DLight);
    set(QPalette::Text, clWindowText);
    set(QPalette::Button, clBtnFace);
    set(QPalette::ButtonText, clBtnText);
    set(QPalette::BrightText, clWhite);
    set(QPalette::Light, clBtnHighlight);
    set(QPalette::Midlight, cl3DLight);
    set(QPalette::Mid, clBtnShadow);
    set(QPalette::Dark, clBtnShadow);
    set(QPalette::Shadow, cl3DDkShadow);
    set(QPalette::Highlight, clHighlight);
    set(QPalette::HighlightedText, clHighlightText);
    set(QPalette::ToolTipBase, clInfoBk);
    set(QPalette::ToolTipText, clInfoText);
    set(QPalette::PlaceholderText, clGrayText);
    set(QPalette::Link, clHotLight);
    // The disabled group then gets grey text for the three text roles, overriding what the calls
    // above put there.
    const QColor gray = FixedColor(clGrayText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, gray);
    p.setColor(QPalette::Disabled, QPalette::Text, gray);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, gray);
    return p;
}

void SetDesktopPalette(const QPalette* desktop)
{
    // The palette is copied, so the caller's pointer need not outlive the call.
    if (desktop)
        DesktopPalette() = *desktop;
    else
        DesktopPalette().reset();
}

bool IsThemePalette(const QPalette& given, const QPalette& builtIn)
{
    // Every role in all three groups is compared; a single difference counts as a theme, and an
    // identical palette means the desktop set no colours.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (given.color(group, r) != builtIn.color(group, r)) return true;
        }
    return false;
}

QPalette SystemPalette() { return DesktopPalette() ? *DesktopPalette() : FixedPalette(); }

void AdoptDesktopPalette()
{
    // The application palette is read before it is replaced below; reading it afterwards would
    // compare SystemPalette's own result.
    const QPalette given = QApplication::palette();
    // Without a style there is no standard palette to compare with, so the palette is treated as
    // unthemed.
    const bool themed = QApplication::style() && IsThemePalette(given, QApplication::style()->standardPalette());
    SetDesktopPalette(themed ? &given : nullptr);
    // Widgets created afterwards start from this palette.
    QApplication::setPalette(SystemPalette());
}

TKeyInput KeyInputOf(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers();
    TKeyInput key;
    key.Text = FromQString(event.text());
    // Each modifier is added to the Shift set on its own, so several can be held at once.
    if (mods & Qt::ShiftModifier) key.Shift |= ssShift;
    if (mods & Qt::ControlModifier) key.Shift |= ssCtrl;
    if (mods & Qt::AltModifier) key.Shift |= ssAlt;
    if (mods & Qt::MetaModifier) key.Shift |= ssMeta;
    // Only these keys get a TKey; any other key becomes None but still carries its text, so typed
    // characters reach the controls through Text.
    switch (event.key()) {
    case Qt::Key_Backspace: key.Key = TKey::Backspace; break;
    case Qt::Key_Delete: key.Key = TKey::Delete; break;
    case Qt::Key_Insert: key.Key = TKey::Insert; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: key.Key = TKey::Enter; break;
    case Qt::Key_Escape: key.Key = TKey::Escape; break;
    case Qt::Key_Tab: key.Key = TKey::Tab; break;
    // Backtab becomes Tab with Shift added, whether or not Qt also reported the Shift modifier.
    case Qt::Key_Backtab:
        key.Key = TKey::Tab;
        key.Shift |= ssShift;
        break;
    case Qt::Key_Space: key.Key = TKey::Space; break;
    case Qt::Key_Left: key.Key = TKey::Left; break;
    case Qt::Key_Right: key.Key = TKey::Right; break;
    case Qt::Key_Up: key.Key = TKey::Up; break;
    case Qt::Key_Down: key.Key = TKey::Down; break;
    case Qt::Key_Home: key.Key = TKey::Home; break;
    case Qt::Key_End: key.Key = TKey::End; break;
    case Qt::Key_PageUp: key.Key = TKey::PageUp; break;
    case Qt::Key_PageDown: key.Key = TKey::PageDown; break;
    case Qt::Key_F4: key.Key = TKey::F4; break;
    // Only these six letters are named; other letters arrive as None with their text.
    case Qt::Key_A: key.Key = TKey::A; break;
    case Qt::Key_C: key.Key = TKey::C; break;
    case Qt::Key_V: key.Key = TKey::V; break;
    case Qt::Key_X: key.Key = TKey::X; break;
    case Qt::Key_Y: key.Key = TKey::Y; break;
    case Qt::Key_Z: key.Key = TKey::Z; break;
    default: key.Key = TKey::None; break;
    }
    return key;
}

TTextSize MeasureTextWithQt(const TFont& font, const UnicodeString& text)
{
    // Rounded up, so that a label sized by this never cuts off its last pixel column.
    const QFontMetricsF metrics(MapFont(font));
    // Width is the advance of the whole string and height the font's line height: ceil turns 10.2
    // pixels into 11.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(ToQString(text)))),
            static_cast<int>(std::ceil(metrics.height()))};
}

QImage WrapPixels(const TPixelImage& pixels)
{
    // A size that is not positive, or a buffer holding fewer than Width*Height pixels, yields a
    // null image.
    if (pixels.Width <= 0 || pixels.Height <= 0 ||
        pixels.Pixels.size() < static_cast<size_t>(pixels.Width) * static_cast<size_t>(pixels.Height))
        return QImage();
    // The const constructor makes a read-only image: Qt copies the pixels only if something
    // tried to write to them, which nothing here does.
    const auto* bits = reinterpret_cast<const uchar*>(pixels.Pixels.data());
    // Stride gives the bytes per line, so rows may be padded; RGB32 reads each 32-bit value as
    // 0xffRRGGBB and ignores its top byte.
    return QImage(bits, pixels.Width, pixels.Height, pixels.Stride(), QImage::Format_RGB32);
}
