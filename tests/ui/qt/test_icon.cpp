// Reading the program's icon file with its transparency mask.
#include "base/Resources.h"
#include "ui/qt/QtIcon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

void Put16(std::vector<std::uint8_t>& b, size_t at, std::uint16_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = std::uint8_t(v >> (8 * i));
}

// A one-entry icon of 3 x 2 pixels, 24 bits: rows of 9 bytes padded to 12, mask rows of 4.
// Pixel (x, y) has blue x, green y, red 200; the mask makes (1, 0) and (2, 1) transparent.
std::vector<std::uint8_t> SmallIcon()
{
    const size_t dib = 6 + 16;
    const size_t colours = dib + 40;
    const size_t mask = colours + 2 * 12;
    std::vector<std::uint8_t> b(mask + 2 * 4, 0);
    Put16(b, 2, 1);
    Put16(b, 4, 1);
    b[6] = 3;
    b[7] = 2;
    Put16(b, 10, 24);
    Put32(b, 14, std::uint32_t(b.size() - dib));
    Put32(b, 18, std::uint32_t(dib));
    Put32(b, dib, 40);
    Put32(b, dib + 4, 3);
    Put32(b, dib + 8, 4);  // colour and mask together
    Put16(b, dib + 12, 1);
    Put16(b, dib + 14, 24);
    for (int y = 0; y < 2; ++y) {
        const size_t row = colours + size_t(1 - y) * 12;  // bottom-up
        for (int x = 0; x < 3; ++x) {
            b[row + size_t(x) * 3] = std::uint8_t(x);
            b[row + size_t(x) * 3 + 1] = std::uint8_t(y);
            b[row + size_t(x) * 3 + 2] = 200;
        }
    }
    b[mask + 4] = 0x40;  // file row 1 = top row: x = 1
    b[mask + 0] = 0x20;  // file row 0 = bottom row: x = 2
    return b;
}

TEST(IcoReader, ColoursRowsAndMask)
{
    const std::vector<QImage> images = ReadIcoImages(SmallIcon());
    ASSERT_EQ(images.size(), 1u);
    const QImage& image = images[0];
    ASSERT_EQ(image.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QRgb p = image.pixel(x, y);
            const bool masked = (x == 1 && y == 0) || (x == 2 && y == 1);
            EXPECT_EQ(qAlpha(p), masked ? 0 : 255) << x << "," << y;
            EXPECT_EQ(qRed(p), 200) << x << "," << y;
            EXPECT_EQ(qGreen(p), y) << x << "," << y;
            EXPECT_EQ(qBlue(p), x) << x << "," << y;
        }
    }
}

TEST(IcoReader, ProgramIconHasEveryEntryWithTransparentCorners)
{
    const std::vector<QImage> images = ReadIcoImages(LookupResource("MAINICON.ico"));
    const std::vector<QSize> expected = {{16, 15},   {24, 23},   {32, 31},   {48, 47},   {64, 63},
                                         {96, 95},   {144, 143}, {192, 191}, {256, 255}};
    ASSERT_EQ(images.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(images[i].size(), expected[i]);
        EXPECT_EQ(qAlpha(images[i].pixel(0, 0)), 0) << "corner of entry " << i;
        const QPoint middle(images[i].width() / 2, images[i].height() / 2);
        EXPECT_EQ(qAlpha(images[i].pixel(middle)), 255) << "middle of entry " << i;
    }
}

// Every cut and a few damaged fields: nothing is read out of bounds (the sanitizer build
// checks that), and what comes back is whole.
TEST(IcoReader, DamagedFilesAreSkippedNotRead)
{
    const std::vector<std::uint8_t> good = SmallIcon();
    for (size_t length = 0; length < good.size(); ++length) {
        const std::vector<std::uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        EXPECT_TRUE(ReadIcoImages(cut).empty()) << "cut at " << length;
    }
    struct Damage {
        const char* what;
        size_t at;
        std::uint32_t value;
        bool word;
        size_t images = 0;
    };
    const Damage damages[] = {
        {"not an icon", 2, 2, false},
        {"entry count beyond the directory", 4, 60000, false, 1},
        {"offset past the end", 18, 0xFFFFFFF0u, true},
        {"size past the end", 14, 0xFFFFFFF0u, true},
        {"width of 2^31 - 1", 22 + 4, 0x7FFFFFFFu, true},
        {"negative height", 22 + 8, 0xFFFFFFFCu, true},
        {"palette image", 22 + 14, 8, false},
        {"compressed", 22 + 16, 1, true},
        {"colour table larger than the file", 22 + 32, 0x40000000u, true},
    };
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bad = good;
        if (d.word)
            Put32(bad, d.at, d.value);
        else
            Put16(bad, d.at, std::uint16_t(d.value));
        const std::vector<QImage> images = ReadIcoImages(bad);
        ASSERT_EQ(images.size(), d.images) << d.what;
        for (const QImage& image : images) EXPECT_EQ(image.size(), QSize(3, 2)) << d.what;
    }
}

}  // namespace

namespace {

// The icon made from the file hands out each entry exactly, at every device pixel ratio a
// desktop may have, and other sizes from the nearest larger entry.
TEST(ExactIcon, EveryEntryExactlyAtEveryRatioAndOtherSizesFromTheNextLarger)
{
    const auto file = LookupResource("MAINICON.ico");
    const std::vector<QImage> drawn = ReadIcoImages(file);
    const QIcon icon = MakeExactIcon(file);
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes;
    for (const QImage& image : drawn) sizes.push_back(image.size());
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (const qreal ratio : {1.0, 1.25, 1.5, 2.0, 3.0}) {
        for (const QImage& image : drawn) {
            const QPixmap pixmap = icon.pixmap(image.size(), ratio);
            EXPECT_EQ(pixmap.toImage().convertToFormat(QImage::Format_ARGB32), image)
                << image.width() << "x" << image.height() << " at " << ratio;
        }
    }
    struct Case {
        const char* Name;
        QSize Asked;
        QSize Given;
    };
    const Case others[] = {
        {"between two entries: the larger scaled down", {40, 40}, {40, 39}},
        {"a wide box: the entry keeps its proportions", {100, 40}, {40, 40}},
        {"below the smallest", {10, 10}, {10, 9}},
        {"beyond the largest: the largest as it is", {512, 512}, {256, 255}},
    };
    for (const Case& c : others) {
        EXPECT_EQ(icon.pixmap(c.Asked, 1.0).size(), c.Given) << c.Name;
        EXPECT_EQ(icon.actualSize(c.Asked), c.Given) << c.Name;
    }
    const std::vector<std::uint8_t> notAnIcon(64, 0);
    EXPECT_TRUE(MakeExactIcon(notAnIcon).isNull());
}

// The entries as the directory gives them, before any pixel is read; an entry whose pixels
// turn out unreadable gives no image rather than a wrong one.
TEST(ExactIcon, EntriesAreListedFromTheirHeaders)
{
    std::vector<std::uint8_t> icon = SmallIcon();
    const std::vector<TIcoEntry> entries = ReadIcoEntries(icon);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Size, QSize(3, 2));
    EXPECT_EQ(entries[0].Bytes.data(), icon.data() + 22);
    ASSERT_TRUE(DecodeIcoEntry(entries[0]).has_value());
    EXPECT_EQ(DecodeIcoEntry(entries[0])->size(), QSize(3, 2));
}

}  // namespace

namespace {

// Bands of any height put together give the whole entry; an entry that cannot be read hands
// out nothing at all, so a half-sent icon never reaches the window manager.
TEST(ExactIcon, BandsMakeTheWholeEntryOrNothing)
{
    const auto file = LookupResource("MAINICON.ico");
    const std::vector<TIcoEntry> entries = ReadIcoEntries(file);
    ASSERT_EQ(entries.size(), 9u);
    for (const int rows : {1, 7, 32, 1000}) {
        for (const TIcoEntry& entry : entries) {
            const std::optional<QImage> whole = DecodeIcoEntry(entry);
            ASSERT_TRUE(whole.has_value());
            std::vector<std::uint32_t> joined;
            size_t bands = 0;
            const bool read = DecodeIcoEntryInBands(entry, rows, [&](std::span<const std::uint32_t> band) {
                EXPECT_EQ(band.size() % size_t(entry.Size.width()), 0u);
                EXPECT_LE(band.size(), size_t(entry.Size.width()) * size_t(rows));
                joined.insert(joined.end(), band.begin(), band.end());
                ++bands;
            });
            EXPECT_TRUE(read);
            EXPECT_EQ(bands, size_t((entry.Size.height() + rows - 1) / rows));
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(whole->constBits());
            EXPECT_TRUE(std::equal(joined.begin(), joined.end(), pixels, pixels + whole->sizeInBytes() / 4))
                << entry.Size.width() << "x" << entry.Size.height() << " in bands of " << rows;
        }
    }
    std::vector<std::uint8_t> damaged = SmallIcon();
    TIcoEntry entry = ReadIcoEntries(damaged).at(0);
    Put16(damaged, 22 + 14, 8);  // now a palette image: the header no longer reads
    int calls = 0;
    EXPECT_FALSE(DecodeIcoEntryInBands(entry, 1, [&](std::span<const std::uint32_t>) { ++calls; }));
    EXPECT_EQ(calls, 0);
}

}  // namespace
