#pragma once
// Conversions between the window library's values and Qt's: texts, colours and fonts.

#include "platform/Graphics.h"
#include "platform/LabeledEdit.h"
#include "platform/UnicodeString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QString>

QString ToQString(const UnicodeString& s);
UnicodeString FromQString(const QString& s);
// Whether q holds the same code units as s, without copying either.
bool SameText(const QString& q, const UnicodeString& s);

// A plain colour as it is; a system colour as the fixed value the window was designed with,
// so that the window looks the same under every desktop theme.
QColor MapColor(TColor color);

// The font's family (fontconfig substitutes one that exists), pixel size and style.
QFont MapFont(const TFont& font);

// The palette every widget starts from: the system colours of MapColor.
QPalette FixedPalette();

// The size of text drawn in font, as Qt lays it out.
TTextSize MeasureTextWithQt(const TFont& font, const UnicodeString& text);

// An image over pixels, sharing their memory (no copy is made): it is valid only as long as
// pixels is, and read-only. A null image when pixels holds no whole picture.
QImage WrapPixels(const TPixelImage& pixels);
