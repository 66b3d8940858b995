#pragma once
// Colours, fonts and pictures of the window library.

#include "base/UnicodeString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A colour: 0x00BBGGRR for a plain RGB value, or a system colour (high byte 0xFF) that the
// backend resolves to the desktop's own colour.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
// The system colours; the low byte is the desktop's colour index.
constexpr TColor clWindow = 0xFF000005;
constexpr TColor clWindowText = 0xFF000008;
constexpr TColor clHighlight = 0xFF00000D;
constexpr TColor clHighlightText = 0xFF00000E;
constexpr TColor clBtnFace = 0xFF00000F;
constexpr TColor clBtnShadow = 0xFF000010;
constexpr TColor clGrayText = 0xFF000011;
constexpr TColor clBtnText = 0xFF000012;
constexpr TColor clBtnHighlight = 0xFF000014;
constexpr TColor cl3DDkShadow = 0xFF000015;
constexpr TColor cl3DLight = 0xFF000016;
constexpr TColor clInfoText = 0xFF000017;
constexpr TColor clInfoBk = 0xFF000018;
constexpr TColor clHotLight = 0xFF00001A;
constexpr TColor clDefault = 0x20000000;

enum class TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;  // bits of TFontStyle

// The layout's DEFAULT_CHARSET: the character set follows the system's.
constexpr std::uint8_t kDefaultCharset = 1;

// A font description. A negative Height is the character height in pixels (without internal
// leading); a positive one is the cell height.
struct TFont {
    UnicodeString Name = u"Tahoma";
    int Height = -11;
    TColor Color = clWindowText;
    std::uint8_t Charset = kDefaultCharset;
    TFontStyles Style = 0;

    friend bool operator==(const TFont&, const TFont&) = default;
};

// Decoded pixels, in the form both toolkits draw without converting them: Width * Height
// 32-bit values 0xFFRRGGBB (opaque; in memory on a little-endian machine the bytes B, G, R,
// 255), rows top to bottom with no padding, so a row is Stride() = Width * 4 bytes. That is
// Qt's QImage::Format_RGB32 and a top-down 32-bit Windows DIB (BI_RGB, negative height).
struct TPixelImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint32_t> Pixels;

    int Stride() const { return Width * 4; }
    // The pixel at (x, y), counted from the top left.
    std::uint32_t At(int x, int y) const { return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)]; }
};

// The parts of a 0xFFRRGGBB pixel.
constexpr std::uint8_t RedOf(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel >> 16); }
constexpr std::uint8_t GreenOf(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel >> 8); }
constexpr std::uint8_t BlueOf(std::uint32_t pixel) { return static_cast<std::uint8_t>(pixel); }

// The size of a text drawn in a font, in pixels.
struct TTextSize {
    int Width;
    int Height;
};

// A picture format. Its size is known once it is loaded; its pixels may be decoded later,
// when they are first needed.
class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // The decoded pixels; throws Exception when the data cannot be decoded. They stay valid
    // and unchanged as long as the graphic exists and is not loaded again.
    virtual const TPixelImage& Pixels() const = 0;
};

// The picture slot of an image control. Besides the picture it may hold the same picture
// drawn at twice its pixel size, which a backend shows on a scaled display instead of
// enlarging the picture itself; the picture's own size is the one that counts for layout.
class TPicture {
public:
    const TGraphic* Graphic() const { return FGraphic.get(); }
    const TGraphic* DoubleSize() const { return FDoubleSize.get(); }
    // For a peer that draws straight from a graphic's pixels and must keep them alive.
    const std::shared_ptr<const TGraphic>& SharedGraphic() const { return FGraphic; }
    const std::shared_ptr<const TGraphic>& SharedDoubleSize() const { return FDoubleSize; }
    void SetGraphic(std::shared_ptr<const TGraphic> graphic, std::shared_ptr<const TGraphic> doubleSize = nullptr)
    {
        FGraphic = std::move(graphic);
        FDoubleSize = FGraphic ? std::move(doubleSize) : nullptr;
    }
    int Width() const { return FGraphic ? FGraphic->Width() : 0; }
    int Height() const { return FGraphic ? FGraphic->Height() : 0; }

private:
    std::shared_ptr<const TGraphic> FGraphic;
    std::shared_ptr<const TGraphic> FDoubleSize;
};
