/*
 * Checks a JPEG's header for a shown colour model and an accepted size, then keeps its bytes,
 * either as an owned copy or as a span over memory that outlives the picture. Pixels decodes those
 * bytes on first use and caches the result. Load runs every check before it changes a member, so a
 * refused picture keeps its previous state.
 */
#include "picture/JPEGImage.h"

#include "base/Exception.h"
#include "base/NumberFormat.h"
#include "base/Resources.h"
#include "picture/JPEGDecoder.h"

#include <limits>
#include <new>
#include <string>

namespace {

UnicodeString Ascii(const std::string& text) { return UnicodeString::FromUtf8(text); }

}  // namespace

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> data) { Load(data, true); }

void TJPEGImage::LoadFromLastingBytes(std::span<const std::uint8_t> data) { Load(data, false); }

void TJPEGImage::Load(std::span<const std::uint8_t> data, bool copy)
{
    TJpegHeader header;
    std::string problem;
    if (!ReadJpegHeader(data, header, problem))
        throw Exception(u"The picture is not a valid JPEG image (" + Ascii(problem) + u").");

    switch (header.ColourModel) {
    case TJpegColourModel::Shown:
        break;
    case TJpegColourModel::Cmyk:
        throw Exception(u"The picture is a CMYK JPEG image, which cannot be shown; "
                        u"save it with RGB colours.");
    case TJpegColourModel::Unknown:
        throw Exception(u"The JPEG picture uses an unknown colour model and cannot be shown.");
    }
    const long long width = header.Width;
    const long long height = header.Height;
    // Long long keeps the product from overflowing: 8192 x 8192 = 67108864 equals MaxPixels and
    // passes, while 8192 x 8193 is refused. A side above 16384 is refused before any
    // multiplication.
    if (width > MaxDimension || height > MaxDimension || width * height > MaxPixels)
        throw Exception(u"The picture is too large to show: " + IntToStr(width) + u" x " +
                        IntToStr(height) + u" pixels (at most " + IntToStr(MaxDimension) +
                        u" in either direction and " + IntToStr(MaxPixels / (1024 * 1024)) +
                        u" megapixels).");
    if (width < 1 || height < 1)  // the decoders refuse these already
        throw Exception(u"The picture is not a valid JPEG image (it has no pixels).");

    // Copying owns the bytes; otherwise only a view of memory that must outlive the picture is
    // kept.
    if (copy) {
        FData.assign(data.begin(), data.end());
        FLasting = {};
    } else {
        FData = {};
        FLasting = data;
    }
    FWidth = static_cast<int>(width);
    FHeight = static_cast<int>(height);
    // Drops pixels decoded from the previous bytes, so the next Pixels call decodes these.
    FPixels.reset();
}

const TPixelImage& TJPEGImage::Pixels() const
{
    if (FPixels) return *FPixels;

    TPixelImage image;
    if (!Empty()) {
        image.Width = FWidth;
        image.Height = FHeight;
        try {
            // The size_t product cannot overflow within MaxPixels, and a failed allocation becomes
            // EOutOfMemory.
            image.Pixels.resize(static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight));
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        std::string problem;
        if (!DecodeJpeg(Bytes(), image, problem))
            throw Exception(u"The JPEG picture is damaged and cannot be shown (" + Ascii(problem) + u").");
        // Bytes read where they lie (a compiled-in file) are not read again once decoded:
        // their memory goes back to the system, and comes back from the file if needed.
        if (FData.empty()) ReleaseResourceMemory(FLasting);
    }
    // An empty picture caches an empty image, so later calls return at once.
    FPixels = std::move(image);
    return *FPixels;
}
