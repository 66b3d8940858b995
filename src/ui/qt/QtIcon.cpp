#include "ui/qt/QtIcon.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// Bytes of one icon entry, read little-endian with every offset checked.
class TBytes {
public:
    explicit TBytes(std::span<const std::uint8_t> data) : FData(data) {}
    size_t Size() const { return FData.size(); }
    bool Has(std::uint64_t offset, std::uint64_t count) const
    {
        return offset <= FData.size() && count <= FData.size() - offset;
    }
    std::uint8_t U8(size_t at) const { return FData[at]; }
    std::uint16_t U16(size_t at) const { return static_cast<std::uint16_t>(FData[at] | FData[at + 1] << 8); }
    std::uint32_t U32(size_t at) const
    {
        return static_cast<std::uint32_t>(FData[at]) | static_cast<std::uint32_t>(FData[at + 1]) << 8 |
               static_cast<std::uint32_t>(FData[at + 2]) << 16 | static_cast<std::uint32_t>(FData[at + 3]) << 24;
    }
    std::int32_t I32(size_t at) const { return static_cast<std::int32_t>(U32(at)); }
    std::span<const std::uint8_t> Sub(size_t offset, size_t count) const { return FData.subspan(offset, count); }

private:
    std::span<const std::uint8_t> FData;
};

// Larger entries do not occur in icons; refusing them keeps a damaged header from asking
// for a huge image.
constexpr std::int32_t kMaxSide = 1024;

std::optional<QImage> ReadPng(std::span<const std::uint8_t> data)
{
    QImage image;
    if (!image.loadFromData(data.data(), static_cast<int>(data.size()), "PNG")) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A BITMAPINFOHEADER, the colour rows (bottom-up, each padded to 4 bytes) and the 1-bit
// mask rows (likewise; a set bit is a transparent pixel).
std::optional<QImage> ReadDib(const TBytes& dib)
{
    if (!dib.Has(0, 40)) return std::nullopt;
    const std::uint32_t headerSize = dib.U32(0);
    const std::int32_t width = dib.I32(4);
    const std::int32_t doubledHeight = dib.I32(8);
    const std::uint16_t bitCount = dib.U16(14);
    const std::uint32_t compression = dib.U32(16);
    const std::uint32_t coloursUsed = dib.U32(32);
    if (headerSize < 40 || compression != 0 || (bitCount != 24 && bitCount != 32)) return std::nullopt;
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxSide) return std::nullopt;
    const std::int32_t height = doubledHeight / 2;
    if (height == 0) return std::nullopt;

    const std::uint64_t colourStride = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
    const std::uint64_t maskStride = (std::uint64_t(width) + 31) / 32 * 4;
    const std::uint64_t colourAt = std::uint64_t(headerSize) + std::uint64_t(coloursUsed) * 4;
    const std::uint64_t maskAt = colourAt + colourStride * std::uint64_t(height);
    if (!dib.Has(colourAt, colourStride * std::uint64_t(height))) return std::nullopt;
    // A 32-bit entry carries its own alpha and may do without the mask; a 24-bit one may not.
    const bool hasMask = dib.Has(maskAt, maskStride * std::uint64_t(height));
    if (!hasMask && bitCount == 24) return std::nullopt;

    const size_t bytesPerPixel = bitCount / 8;
    bool anyAlpha = false;
    if (bitCount == 32) {
        for (std::int32_t y = 0; y < height && !anyAlpha; ++y)
            for (std::int32_t x = 0; x < width && !anyAlpha; ++x)
                anyAlpha = dib.U8(size_t(colourAt + colourStride * y + size_t(x) * 4 + 3)) != 0;
    }

    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return std::nullopt;
    for (std::int32_t y = 0; y < height; ++y) {
        const std::int32_t fileRow = height - 1 - y;
        const size_t row = size_t(colourAt + colourStride * std::uint64_t(fileRow));
        const size_t maskRow = size_t(maskAt + maskStride * std::uint64_t(fileRow));
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (std::int32_t x = 0; x < width; ++x) {
            const size_t p = row + size_t(x) * bytesPerPixel;
            const int b = dib.U8(p), g = dib.U8(p + 1), r = dib.U8(p + 2);
            const bool masked = hasMask && ((dib.U8(maskRow + size_t(x) / 8) >> (7 - x % 8)) & 1);
            // Old 32-bit entries leave the alpha bytes at zero and rely on the mask alone.
            int alpha = bitCount == 32 && anyAlpha ? dib.U8(p + 3) : 255;
            if (masked) alpha = 0;
            out[x] = qRgba(r, g, b, alpha);
        }
    }
    return image;
}

}  // namespace

std::vector<QImage> ReadIcoImages(std::span<const std::uint8_t> data)
{
    std::vector<QImage> images;
    const TBytes file(data);
    if (!file.Has(0, 6) || file.U16(0) != 0 || file.U16(2) != 1) return images;
    const std::uint16_t count = file.U16(4);
    for (std::uint16_t i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        if (!file.Has(entry, 16)) break;
        const std::uint32_t size = file.U32(entry + 8);
        const std::uint32_t offset = file.U32(entry + 12);
        if (!file.Has(offset, size)) continue;
        const std::span<const std::uint8_t> bytes = file.Sub(offset, size);
        static constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        const bool png = bytes.size() >= sizeof pngSignature &&
                         std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin());
        if (auto image = png ? ReadPng(bytes) : ReadDib(TBytes(bytes))) images.push_back(std::move(*image));
    }
    return images;
}
