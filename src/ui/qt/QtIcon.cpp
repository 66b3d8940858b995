/*
 * Reads ICO files and turns them into Qt icons that show each stored size exactly. ReadIcoEntries
 * walks the directory and keeps only entries whose PNG or DIB header is well formed and lies
 * inside the file. For each entry it records the size and a span into the caller's data, without
 * decoding pixels. DecodeIcoEntry, DecodeIcoEntryInBands and ReadIcoImages decode those spans
 * later. TExactIconEngine holds the entries, so the file's bytes must outlive any QIcon from
 * MakeExactIcon. It draws an entry unscaled when one matches the requested device size, and
 * otherwise scales down the nearest one.
 */
#include "ui/qt/QtIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <functional>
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
        // Written as count <= size - offset so offset + count is never formed and cannot overflow;
        // 64-bit parameters let 32-bit file fields pass in unchanged.
        return offset <= FData.size() && count <= FData.size() - offset;
    }
    // The readers check nothing themselves; each caller must first confirm the range with Has.
    std::uint8_t U8(size_t at) const { return FData[at]; }
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    std::uint16_t U16(size_t at) const { return static_cast<std::uint16_t>(FData[at] | FData[at + 1] << 8); }
    std::uint32_t U32(size_t at) const
    {
        return static_cast<std::uint32_t>(FData[at]) | static_cast<std::uint32_t>(FData[at + 1]) << 8 |
               static_cast<std::uint32_t>(FData[at + 2]) << 16 | static_cast<std::uint32_t>(FData[at + 3]) << 24;
    }
    // The same four bytes read as signed, for header fields that may be negative.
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
    // A failed decode yields nullopt; a success is converted to ARGB32 so every decoder hands out
    // the same pixel format.
    if (!image.loadFromData(data.data(), static_cast<int>(data.size()), "PNG")) return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where the parts of a DIB entry lie: a BITMAPINFOHEADER, the colour rows (bottom-up, each
// padded to 4 bytes) and the 1-bit mask rows (likewise; a set bit is a transparent pixel).
struct TDibLayout {
    std::int32_t Width = 0;
    // Half the header's height field, which counts colour and mask rows together.
    std::int32_t Height = 0;
    std::uint16_t BitCount = 0;
    // Bytes per colour row, rounded up to a multiple of 4.
    std::uint64_t ColourStride = 0;
    std::uint64_t MaskStride = 0;
    // Offset of the first colour row: the header size plus 4 bytes per palette entry the header
    // declares.
    std::uint64_t ColourAt = 0;
    std::uint64_t MaskAt = 0;
    // Whether whole mask rows lie inside the entry after the colour rows.
    bool HasMask = false;
};

// Checks the header and that the rows lie inside the entry, without touching a pixel.
std::optional<TDibLayout> ReadDibLayout(const TBytes& dib)
{
    // The 40-byte basic header must be present; a larger header is skipped by headerSize.
    if (!dib.Has(0, 40)) return std::nullopt;
    const std::uint32_t headerSize = dib.U32(0);
    const std::int32_t width = dib.I32(4);
    const std::int32_t doubledHeight = dib.I32(8);
    const std::uint16_t bitCount = dib.U16(14);
    const std::uint32_t compression = dib.U32(16);
    const std::uint32_t coloursUsed = dib.U32(32);
    // Only uncompressed 24- and 32-bit entries pass, so ReadIcoEntries drops every other kind.
    if (headerSize < 40 || compression != 0 || (bitCount != 24 && bitCount != 32)) return std::nullopt;
    // The height field may reach 2*kMaxSide because it counts both row sets.
    if (width <= 0 || width > kMaxSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxSide) return std::nullopt;
    TDibLayout layout;
    layout.Width = width;
    layout.Height = doubledHeight / 2;
    // A height field of 1 halves to 0 and is refused.
    if (layout.Height == 0) return std::nullopt;
    layout.BitCount = bitCount;
    // Example: width 3 at 24 bits is 72 bits, so (72+31)/32*4 = 12 bytes a row with 3 of padding;
    // its mask row is (3+31)/32*4 = 4 bytes.
    layout.ColourStride = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
    layout.MaskStride = (std::uint64_t(width) + 31) / 32 * 4;
    // 64-bit arithmetic keeps a huge coloursUsed from wrapping the offset, and Has then rejects
    // it.
    layout.ColourAt = std::uint64_t(headerSize) + std::uint64_t(coloursUsed) * 4;
    layout.MaskAt = layout.ColourAt + layout.ColourStride * std::uint64_t(layout.Height);
    if (!dib.Has(layout.ColourAt, layout.ColourStride * std::uint64_t(layout.Height))) return std::nullopt;
    // A 32-bit entry carries its own alpha and may do without the mask; a 24-bit one may not.
    layout.HasMask = dib.Has(layout.MaskAt, layout.MaskStride * std::uint64_t(layout.Height));
    if (!layout.HasMask && bitCount == 24) return std::nullopt;
    return layout;
}

// Whether a 32-bit entry uses its alpha bytes: old ones leave them at zero and rely on the
// mask alone.
bool UsesAlpha(const TBytes& dib, const TDibLayout& l)
{
    // Every pixel's fourth byte is scanned; the first nonzero one means alpha is used. If all are
    // zero, pixels are made opaque instead of all invisible.
    if (l.BitCount != 32) return false;
    for (std::int32_t y = 0; y < l.Height; ++y)
        for (std::int32_t x = 0; x < l.Width; ++x)
            if (dib.U8(size_t(l.ColourAt + l.ColourStride * std::uint64_t(y) + std::uint64_t(x) * 4 + 3)) != 0)
                return true;
    return false;
}

// Rows first .. first + count - 1 (counted from the top) as ARGB32 pixels into out, Width
// values a row.
void DecodeDibRows(const TBytes& dib, const TDibLayout& l, bool alpha, std::int32_t first, std::int32_t count, QRgb* out)
{
    // 3 or 4 bytes a pixel; the fourth byte is read only when alpha is used, which UsesAlpha
    // allows only for 32-bit entries.
    const size_t bytesPerPixel = l.BitCount / 8;
    for (std::int32_t y = first; y < first + count; ++y, out += l.Width) {
        // Rows are stored bottom-up: with Height 16, output row 0 is file row 15.
        const std::int32_t fileRow = l.Height - 1 - y;
        const size_t row = size_t(l.ColourAt + l.ColourStride * std::uint64_t(fileRow));
        const size_t maskRow = size_t(l.MaskAt + l.MaskStride * std::uint64_t(fileRow));
        for (std::int32_t x = 0; x < l.Width; ++x) {
            const size_t p = row + size_t(x) * bytesPerPixel;
            const int b = dib.U8(p), g = dib.U8(p + 1), r = dib.U8(p + 2);
            // Mask bits run from the high bit down: pixel 9 is bit 6 of the row's second byte.
            const bool masked = l.HasMask && ((dib.U8(maskRow + size_t(x) / 8) >> (7 - x % 8)) & 1);
            int a = alpha ? dib.U8(p + 3) : 255;
            // A set mask bit overrides any alpha, so that pixel is fully transparent.
            if (masked) a = 0;
            // qRgba gives straight, not premultiplied, values, as Format_ARGB32 expects.
            out[x] = qRgba(r, g, b, a);
        }
    }
}

std::optional<QImage> ReadDib(const TBytes& dib)
{
    const std::optional<TDibLayout> layout = ReadDibLayout(dib);
    if (!layout) return std::nullopt;
    QImage image(layout->Width, layout->Height, QImage::Format_ARGB32);
    // isNull catches an image that could not be allocated.
    if (image.isNull()) return std::nullopt;
    // Alpha use is decided once for the whole entry, not per row.
    const bool alpha = UsesAlpha(dib, *layout);
    for (std::int32_t y = 0; y < layout->Height; ++y)
        DecodeDibRows(dib, *layout, alpha, y, 1, reinterpret_cast<QRgb*>(image.scanLine(y)));
    return image;
}

bool IsPng(std::span<const std::uint8_t> bytes)
{
    // An entry counts as PNG only if it starts with the fixed signature; any other entry is tried
    // as a DIB.
    static constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof pngSignature &&
           std::equal(std::begin(pngSignature), std::end(pngSignature), bytes.begin());
}

// The size a PNG entry's IHDR chunk states; the image itself is read when it is decoded.
std::optional<QSize> PngSize(std::span<const std::uint8_t> bytes)
{
    // The IHDR chunk type must sit at bytes 12 to 15, after the 8-byte signature and the 4-byte
    // chunk length; width and height follow at 16 and 20.
    if (bytes.size() < 24 || !std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) return std::nullopt;
    // PNG integers are big-endian, unlike the rest of the file.
    const auto be32 = [&](size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
               std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
    };
    const std::uint32_t width = be32(16), height = be32(20);
    // The same kMaxSide limit as for DIBs, and zero sides are refused.
    if (width == 0 || height == 0 || width > std::uint32_t(kMaxSide) || height > std::uint32_t(kMaxSide))
        return std::nullopt;
    return QSize(int(width), int(height));
}

}  // namespace

std::vector<TIcoEntry> ReadIcoEntries(std::span<const std::uint8_t> data)
{
    std::vector<TIcoEntry> entries;
    const TBytes file(data);
    // The 6-byte header must hold 0 and then type 1; any other file yields no entries.
    if (!file.Has(0, 6) || file.U16(0) != 0 || file.U16(2) != 1) return entries;
    const std::uint16_t count = file.U16(4);
    // Directory entries are 16 bytes each from offset 6; a truncated directory ends the walk,
    // while an entry whose data lies outside the file is skipped and the rest are still read.
    for (std::uint16_t i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        if (!file.Has(entry, 16)) break;
        // Only each entry's data size and offset are used; the size is taken from the entry's own
        // header instead of the directory.
        const std::uint32_t size = file.U32(entry + 8);
        const std::uint32_t offset = file.U32(entry + 12);
        if (!file.Has(offset, size)) continue;
        const std::span<const std::uint8_t> bytes = file.Sub(offset, size);
        if (IsPng(bytes)) {
            // An entry whose header does not parse is dropped, and the rest keep directory order.
            if (const auto pngSize = PngSize(bytes)) entries.push_back({*pngSize, bytes});
        } else if (const auto layout = ReadDibLayout(TBytes(bytes))) {
            entries.push_back({QSize(layout->Width, layout->Height), bytes});
        }
    }
    return entries;
}

std::optional<QImage> DecodeIcoEntry(const TIcoEntry& entry)
{
    std::optional<QImage> image = IsPng(entry.Bytes) ? ReadPng(entry.Bytes) : ReadDib(TBytes(entry.Bytes));
    // A decoded size that differs from the size recorded from the header is refused, so callers
    // can rely on Size.
    if (image && image->size() != entry.Size) return std::nullopt;
    return image;
}

bool DecodeIcoEntryInBands(const TIcoEntry& entry, int bandRows,
                           const std::function<void(std::span<const std::uint32_t>)>& take)
{
    // A bandRows below 1 becomes 1, so the loops always advance.
    bandRows = std::max(bandRows, 1);
    const int width = entry.Size.width(), height = entry.Size.height();
    if (IsPng(entry.Bytes)) {
        const std::optional<QImage> image = DecodeIcoEntry(entry);
        if (!image) return false;
        // A PNG is decoded whole and handed out as views into that image; a DIB below is decoded
        // one band at a time, bounding the memory it needs.
        for (int y = 0; y < height; y += bandRows) {
            // The last band may be shorter: height 10 with bandRows 4 gives bands of 4, 4 and 2
            // rows.
            const int rows = std::min(bandRows, height - y);
            // ARGB32 rows are width values each, one right after the other.
            take({reinterpret_cast<const std::uint32_t*>(image->constScanLine(y)), size_t(width) * size_t(rows)});
        }
        return true;
    }
    const TBytes dib(entry.Bytes);
    const std::optional<TDibLayout> layout = ReadDibLayout(dib);
    // The header is parsed again and must agree with the entry's recorded size.
    if (!layout || layout->Width != width || layout->Height != height) return false;
    const bool alpha = UsesAlpha(dib, *layout);
    // One buffer, sized for a full band or the whole height if smaller, is reused for every band,
    // so each span passed to take is overwritten by the next band.
    std::vector<std::uint32_t> band(size_t(width) * size_t(std::min(bandRows, height)));
    for (int y = 0; y < height; y += bandRows) {
        const int rows = std::min(bandRows, height - y);
        DecodeDibRows(dib, *layout, alpha, y, rows, band.data());
        take({band.data(), size_t(width) * size_t(rows)});
    }
    return true;
}

std::vector<QImage> ReadIcoImages(std::span<const std::uint8_t> data)
{
    std::vector<QImage> images;
    for (const TIcoEntry& entry : ReadIcoEntries(data))
        if (auto image = DecodeIcoEntry(entry)) images.push_back(std::move(*image));
    return images;
}

namespace {

class TExactIconEngine : public QIconEngine {
public:
    explicit TExactIconEngine(std::vector<TIcoEntry> entries) : FEntries(std::move(entries)) {}

    // The copy holds the same spans, not copies of the bytes.
    QIconEngine* clone() const override { return new TExactIconEngine(FEntries); }
    QString key() const override { return QStringLiteral("NejiExactIco"); }
    bool isNull() override { return FEntries.empty(); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const TIcoEntry& entry : FEntries) sizes.push_back(entry.Size);
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Reports the size painting would use: the nearest entry, shrunk to fit the request but
        // never enlarged.
        const TIcoEntry* entry = Nearest(size);
        if (!entry) return {};
        return FitInside(entry->Size, size);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels: the logical size times scale.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        // An exact match in device pixels wins first, or an entry whose size times scale rounds to
        // the request: at scale 2 a 16x16 entry answers 32x32 and is returned as decoded.
        for (const TIcoEntry& entry : FEntries)
            if (entry.Size == size || (qRound(entry.Size.width() * scale) == size.width() &&
                                       qRound(entry.Size.height() * scale) == size.height()))
                return Exact(entry);
        // Otherwise the nearest entry is only ever scaled down; a smaller one comes back at its
        // own size.
        const TIcoEntry* nearest = Nearest(size);
        if (!nearest) return {};
        QPixmap pixmap = Exact(*nearest);
        const QSize fitted = FitInside(pixmap.size(), size);
        if (pixmap.isNull() || fitted == pixmap.size()) return pixmap;
        // FitInside has already kept the proportions, rounding rather than truncating, so the
        // scale ignores aspect ratio.
        return pixmap.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The pixmap is requested in device pixels, so a high-density screen gets a larger entry
        // when one exists.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pixmap = scaledPixmap(rect.size() * ratio, mode, state, ratio);
        if (pixmap.isNull()) return;
        // The pixmap is turned back into logical size and fitted to rect with its proportions
        // kept, which may enlarge a smaller one; it is then centred in rect.
        QSizeF shown = QSizeF(pixmap.size()) / ratio;
        shown = shown.scaled(QSizeF(rect.size()), Qt::KeepAspectRatio);
        const QPointF at(rect.x() + (rect.width() - shown.width()) / 2, rect.y() + (rect.height() - shown.height()) / 2);
        painter->drawPixmap(QRectF(at, shown), pixmap, QRectF(pixmap.rect()));
    }

private:
    // size itself if it fits into box, else scaled down to fit, its proportions rounded to
    // the nearest pixel (QSize::scaled truncates, which squares a 48 x 47 entry at 40 x 40).
    static QSize FitInside(const QSize& size, const QSize& box)
    {
        if (size.width() <= box.width() && size.height() <= box.height()) return size;
        // Example: 48x47 into 40x40 gives a factor of 40/48, so the result is 40 x round(39.17) =
        // 40x39.
        const double factor = std::min(double(box.width()) / size.width(), double(box.height()) / size.height());
        return QSize(std::max(1, qRound(size.width() * factor)), std::max(1, qRound(size.height() * factor)));
    }

    // The smallest entry at least as large as size in both directions, or the largest.
    const TIcoEntry* Nearest(const QSize& size) const
    {
        const TIcoEntry* best = nullptr;
        for (const TIcoEntry& entry : FEntries) {
            const bool covers = entry.Size.width() >= size.width() && entry.Size.height() >= size.height();
            const bool bestCovers = best && best->Size.width() >= size.width() && best->Size.height() >= size.height();
            const long long area = 1LL * entry.Size.width() * entry.Size.height();
            const long long bestArea = best ? 1LL * best->Size.width() * best->Size.height() : 0;
            // A covering entry always beats one that does not cover; among covering entries the
            // smallest area wins, among the rest the largest. For a 20x20 request with 16, 24 and
            // 32 entries, 24 is chosen; for 64x64, 32.
            if (!best || (covers && (!bestCovers || area < bestArea)) || (!covers && !bestCovers && area > bestArea))
                best = &entry;
        }
        return best;
    }

    // Without format conversion the pixmap keeps the straight (not premultiplied) ARGB
    // values, so a transparent pixel's colour reaches the window manager as drawn.
    static QPixmap Exact(const TIcoEntry& entry)
    {
        // Each call decodes the entry again; nothing is cached.
        std::optional<QImage> image = DecodeIcoEntry(entry);
        if (!image) return {};
        return QPixmap::fromImage(std::move(*image), Qt::NoFormatConversion);
    }

    std::vector<TIcoEntry> FEntries;  // spans into the icon file's data
};

}  // namespace

QIcon MakeExactIcon(std::span<const std::uint8_t> data)
{
    std::vector<TIcoEntry> entries = ReadIcoEntries(data);
    // A file with no usable entries gives a null QIcon rather than an engine with nothing to draw.
    if (entries.empty()) return {};
    // QIcon takes ownership of the engine.
    return QIcon(new TExactIconEngine(std::move(entries)));
}
