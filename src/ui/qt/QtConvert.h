#pragma once
// Conversions between the window library's values and Qt's: texts, colours and fonts.

#include "base/Graphics.h"
#include "base/UnicodeString.h"
#include "ui/Input.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QKeyEvent>
#include <QPalette>
#include <QString>

QString ToQString(const UnicodeString& s);
UnicodeString FromQString(const QString& s);
// Whether q holds the same code units as s, without copying either.
bool SameText(const QString& q, const UnicodeString& s);

// A plain colour as it is; a system colour (button face, window, window text ...) as the
// desktop's colour for that part, or, on a desktop that sets no colours of its own, as the
// classic light value the window was designed with.
QColor MapColor(TColor color);
// The colour of a font drawn in the given text role (WindowText on the window, Text in an
// edit, ButtonText on a button): the window text system colour is the desktop's text colour
// for that role, which keeps edits readable where a theme gives them a ground of their own.
QColor MapTextColor(TColor color, QPalette::ColorRole role);

// The font's family (fontconfig substitutes one that exists), pixel size and style.
QFont MapFont(const TFont& font);

// The classic light palette: the system colours of a desktop without a theme.
QPalette FixedPalette();

// The desktop palette system colours are taken from; nullptr for none (then they are the
// fixed classic colours, which is also the start).
void SetDesktopPalette(const QPalette* desktop);
// Whether the palette the application was given is a theme's own rather than the style's
// built-in one, which Qt hands out where the desktop sets no colours.
bool IsThemePalette(const QPalette& given, const QPalette& builtIn);
// The palette every widget starts from: the desktop's, or the fixed one.
QPalette SystemPalette();
// Takes the running application's palette as the desktop's if a theme set it, and makes
// SystemPalette() the application's palette. Call once the style is set.
void AdoptDesktopPalette();

// A key press as the neutral record the controls decide on, with the text Qt gives it. Shift+Tab,
// which Qt reports as Backtab, is Tab with Shift.
TKeyInput KeyInputOf(const QKeyEvent& event);

// The size of text drawn in font, as Qt lays it out.
TTextSize MeasureTextWithQt(const TFont& font, const UnicodeString& text);

// An image over pixels, sharing their memory (no copy is made): it is valid only as long as
// pixels is, and read-only. A null image when pixels holds no whole picture.
QImage WrapPixels(const TPixelImage& pixels);
