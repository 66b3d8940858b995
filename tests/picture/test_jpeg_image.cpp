#include "base/Exception.h"
#include "base/Resources.h"
#include "picture/JPEGEntropyCheck.h"
#include "picture/JPEGImage.h"
#include "support/PresentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <jpeglib.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
using PixelFn = std::function<void(int x, int y, std::uint8_t* rgb)>;

void Gradient(int x, int y, std::uint8_t* rgb)
{
    rgb[0] = static_cast<std::uint8_t>(x * 255 / 36);
    rgb[1] = static_cast<std::uint8_t>(y * 255 / 22);
    rgb[2] = 128;
}

// The pictures the tests decode, by name. On Linux they are encoded here with libjpeg; the
// Windows build has no JPEG encoder and takes the files in tests/fixtures/jpeg, which the Linux
// tests check against what the encoder makes (CommittedPicturesMatchTheEncoder).
const char* const PictureNames[] = {"flat",  "gradient", "grey",     "bgr",        "progressive",
                                    "noisy", "cmyk",     "restarts", "many-scans", "noisy-progressive",
                                    "progressive-restarts"};
Bytes Picture(std::string_view name);

#ifndef _WIN32

struct TEncodeOptions {
    int Components = 3;  // 1 grey, 3 RGB, 4 CMYK
    int Quality = 95;
    bool Progressive = false;
    std::vector<jpeg_scan_info> Scans = {};  // a scan script of its own, when not empty
    unsigned RestartInterval = 0;            // in MCUs; 0: no restart markers
};

// Compresses a picture whose pixel (x, y) is given by pixel (Components bytes).
Bytes Encode(int width, int height, const PixelFn& pixel, const TEncodeOptions& options = {})
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = options.Components;
    cinfo.in_color_space = options.Components == 1 ? JCS_GRAYSCALE
                           : options.Components == 4 ? JCS_CMYK
                                                     : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, options.Quality, TRUE);
    if (options.Progressive) jpeg_simple_progression(&cinfo);
    cinfo.restart_interval = options.RestartInterval;
    if (!options.Scans.empty()) {
        cinfo.scan_info = options.Scans.data();
        cinfo.num_scans = static_cast<int>(options.Scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * options.Components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            pixel(x, static_cast<int>(cinfo.next_scanline), &row[static_cast<std::size_t>(x) * options.Components]);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::unique_ptr<unsigned char, decltype(&std::free)> owner(buffer, &std::free);
    return Bytes(buffer, buffer + size);
}

Bytes Picture(std::string_view name)
{
    if (name == "flat") return Encode(37, 23, [](int, int, std::uint8_t* rgb) { rgb[0] = 200; rgb[1] = 80; rgb[2] = 30; });
    if (name == "gradient") return Encode(37, 23, Gradient);
    if (name == "grey") return Encode(37, 23, [](int, int, std::uint8_t* v) { v[0] = 120; }, {.Components = 1});
    if (name == "bgr")
        return Encode(9, 4, [](int x, int, std::uint8_t* rgb) {
            rgb[0] = 240;
            rgb[1] = x < 5 ? 20 : 130;
            rgb[2] = 60;
        });
    if (name == "progressive") return Encode(37, 23, Gradient, {.Progressive = true});
    if (name == "noisy") {
        // Detail everywhere, so that the scan data is long and every part of it matters.
        std::mt19937 random(7);
        return Encode(96, 64, [&](int, int, std::uint8_t* rgb) {
            for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(random());
        });
    }
    if (name == "noisy-progressive" || name == "progressive-restarts") {
        // Long runs of zeros and of refined coefficients in every progressive scan; in the
        // second, runs of empty blocks end at a restart marker after every 5 MCUs.
        std::mt19937 random(5);
        return Encode(96, 64, [&](int x, int, std::uint8_t* rgb) {
            for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(x * 2 + random() % 40);
        }, {.Progressive = true, .RestartInterval = name == "progressive-restarts" ? 5u : 0u});
    }
    if (name == "restarts") {
        // A restart marker after every 2 of the 24 MCUs (16 x 16 pixels each): eleven in all,
        // so that their numbers wrap around from 7 to 0.
        std::mt19937 random(3);
        return Encode(96, 64, [&](int, int, std::uint8_t* rgb) {
            for (int i = 0; i < 3; ++i) rgb[i] = static_cast<std::uint8_t>(random());
        }, {.RestartInterval = 2});
    }
    if (name == "cmyk")
        return Encode(8, 8, [](int, int, std::uint8_t* v) { v[0] = 10; v[1] = 20; v[2] = 30; v[3] = 40; }, {.Components = 4});
    if (name == "many-scans") {
        // A progressive picture with far more scans than any encoder writes, refining one
        // coefficient at a time.
        std::vector<jpeg_scan_info> scans = {{1, {0}, 0, 0, 0, 0}};
        for (int k = 1; k <= 63; ++k) {
            scans.push_back({1, {0}, k, k, 0, 10});
            for (int al = 9; al >= 0; --al) scans.push_back({1, {0}, k, k, al + 1, al});
        }
        return Encode(16, 16, [](int x, int y, std::uint8_t* v) { *v = static_cast<std::uint8_t>(x * y); },
                      {.Components = 1, .Scans = scans});
    }
    ADD_FAILURE() << "no picture called " << name;
    return {};
}

#endif  // !_WIN32

// The committed file of a picture (tests/fixtures/jpeg), embedded into the tests.
Bytes CommittedPicture(std::string_view name)
{
    const auto bytes = LookupResource("test/" + std::string(name) + ".jpg");
    return Bytes(bytes.begin(), bytes.end());
}

#ifdef _WIN32
Bytes Picture(std::string_view name) { return CommittedPicture(name); }
#endif

Bytes NoisyJpeg() { return Picture("noisy"); }

// Offset of the first segment with one of the given markers (the 0xFF byte), walking the
// segments from the start of the file.
std::size_t FindSegment(const Bytes& jpeg, std::initializer_list<std::uint8_t> markers)
{
    std::size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        for (std::uint8_t m : markers)
            if (jpeg[pos + 1] == m) return pos;
        pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    }
    ADD_FAILURE() << "marker not found";
    return 0;
}

// The same picture with the frame header claiming another size.
Bytes WithClaimedSize(Bytes jpeg, unsigned width, unsigned height)
{
    const std::size_t sof = FindSegment(jpeg, {0xC0, 0xC1, 0xC2});
    jpeg[sof + 5] = static_cast<std::uint8_t>(height >> 8);
    jpeg[sof + 6] = static_cast<std::uint8_t>(height);
    jpeg[sof + 7] = static_cast<std::uint8_t>(width >> 8);
    jpeg[sof + 8] = static_cast<std::uint8_t>(width);
    return jpeg;
}

// The first byte of compressed data after the scan header.
std::size_t ScanStart(const Bytes& jpeg)
{
    const std::size_t sos = FindSegment(jpeg, {0xDA});
    return sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
}

Bytes Truncated(const Bytes& jpeg, int percent) { return Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() * percent / 100); }

// Overwrites count bytes in the middle of the scan data with what make gives.
Bytes CorruptedScan(Bytes jpeg, std::size_t count, const std::function<std::uint8_t(std::size_t, std::uint8_t)>& make)
{
    const std::size_t middle = (ScanStart(jpeg) + jpeg.size() - 2) / 2;
    for (std::size_t i = 0; i < count; ++i) jpeg[middle + i] = make(i, jpeg[middle + i]);
    return jpeg;
}

// The same picture with restart marker `which` (counted from 0) numbered as the one after it.
Bytes WithRestartOutOfOrder(Bytes jpeg, int which)
{
    int seen = 0;
    for (std::size_t i = ScanStart(jpeg); i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7 && seen++ == which) {
            jpeg[i + 1] = static_cast<std::uint8_t>(0xD0 + (jpeg[i + 1] - 0xD0 + 1) % 8);
            return jpeg;
        }
    ADD_FAILURE() << "the picture has no restart marker " << which;
    return jpeg;
}

// Loads and decodes; the message of the Exception, or "" when there was none.
std::string LoadError(const Bytes& data)
{
    try {
        TJPEGImage image;
        image.LoadFromBytes(data);
        (void)image.Pixels();
    } catch (const Exception& e) {
        return e.Message().ToUtf8().empty() ? "(empty message)" : e.Message().ToUtf8();
    }
    return "";
}

}  // namespace

TEST(JpegImageTest, DecodesToRgbRowsTopToBottom)
{
    struct Case {
        const char* Picture;
        std::function<void(int x, int y, std::uint8_t* rgb)> Expected;
    };
    const auto flat = [](int, int, std::uint8_t* rgb) { rgb[0] = 200; rgb[1] = 80; rgb[2] = 30; };
    const auto greyRgb = [](int, int, std::uint8_t* rgb) { rgb[0] = rgb[1] = rgb[2] = 120; };
    const Case cases[] = {
        {"flat", flat},
        {"gradient", Gradient},
        {"grey", greyRgb},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Picture);
        TJPEGImage image;
        image.LoadFromBytes(Picture(c.Picture));
        EXPECT_EQ(image.Width(), 37);
        EXPECT_EQ(image.Height(), 23);

        const TPixelImage& pixels = image.Pixels();
        ASSERT_EQ(pixels.Width, 37);
        ASSERT_EQ(pixels.Height, 23);
        ASSERT_EQ(pixels.Stride(), 37 * 4);
        ASSERT_EQ(pixels.Pixels.size(), 37u * 23u);
        int worst = 0;
        bool opaque = true;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x) {
                std::uint8_t want[3];
                c.Expected(x, y, want);
                const std::uint32_t p = pixels.At(x, y);
                const int got[3] = {RedOf(p), GreenOf(p), BlueOf(p)};
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::abs(got[i] - want[i]));
                opaque = opaque && (p >> 24) == 0xFF;
            }
        EXPECT_LE(worst, 12);
        EXPECT_TRUE(opaque) << "the fourth byte of every pixel is 255";
    }
}

// The toolkits take the rows as they are: on this machine the bytes of a pixel lie in memory
// as B, G, R, 255 (Qt's Format_RGB32 and a 32-bit Windows DIB), a row right after the other.
TEST(JpegImageTest, PixelBytesAreBlueGreenRedOpaque)
{
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "big-endian byte order";
    TJPEGImage image;
    image.LoadFromBytes(Picture("bgr"));  // red 240, green 20 (130 from column 5), blue 60
    const TPixelImage& pixels = image.Pixels();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(pixels.Pixels.data());
    const std::size_t lastRow = 3u * static_cast<std::size_t>(pixels.Stride());
    const std::size_t firstPixel[] = {0, lastRow};
    for (std::size_t at : firstPixel) {
        EXPECT_NEAR(bytes[at + 0], 60, 12);
        EXPECT_NEAR(bytes[at + 1], 20, 12);
        EXPECT_NEAR(bytes[at + 2], 240, 12);
        EXPECT_EQ(bytes[at + 3], 255);
    }
    EXPECT_NEAR(bytes[lastRow + 8 * 4 + 1], 130, 12);  // the last pixel of the last row
}

TEST(JpegImageTest, ProgressivePictureDecodes)
{
    TJPEGImage image;
    image.LoadFromBytes(Picture("progressive"));
    const TPixelImage& pixels = image.Pixels();
    ASSERT_EQ(pixels.Pixels.size(), 37u * 23u);
    EXPECT_NEAR(RedOf(pixels.At(36, 22)), 255, 12);  // bottom right: red and green high
    EXPECT_NEAR(GreenOf(pixels.At(36, 22)), 255, 12);
}

TEST(JpegImageTest, BrokenDataRaisesException)
{
    std::mt19937 random(11);
    Bytes noise(4000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    Bytes soiThenNoise = noise;
    soiThenNoise[0] = 0xFF;
    soiThenNoise[1] = 0xD8;

    const Bytes valid = NoisyJpeg();
    struct Case {
        const char* Name;
        Bytes Data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"random bytes", noise},
        {"random bytes after the start marker", soiThenNoise},
        {"only the start marker", {0xFF, 0xD8}},
        {"cut at 10%", Truncated(valid, 10)},
        {"cut at 50%", Truncated(valid, 50)},
        {"cut at 90%", Truncated(valid, 90)},
        {"end marker in the scan", CorruptedScan(valid, 2, [](std::size_t i, std::uint8_t) { return i == 0 ? 0xFF : 0xD9; })},
        {"unknown marker in the scan", CorruptedScan(valid, 2, [](std::size_t i, std::uint8_t) { return i == 0 ? 0xFF : 0x01; })},
        {"run of 0xFF in the scan", CorruptedScan(valid, 64, [](std::size_t, std::uint8_t) { return 0xFF; })},
        {"first restart marker out of order", WithRestartOutOfOrder(Picture("restarts"), 0)},
        {"ninth restart marker out of order", WithRestartOutOfOrder(Picture("restarts"), 8)},
        {"restart marker cut", Truncated(Picture("restarts"), 97)},
        {"claims 60000 x 60000", WithClaimedSize(valid, 60000, 60000)},
        {"claims 0 rows", WithClaimedSize(valid, 96, 0)},
        {"CMYK", Picture("cmyk")},
        {"too many scans", Picture("many-scans")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_NE(LoadError(c.Data), "");
    }
    EXPECT_EQ(LoadError(valid), "");
    EXPECT_EQ(LoadError(Picture("restarts")), "");
}

TEST(JpegImageTest, MessagesSayWhatIsWrong)
{
    EXPECT_NE(LoadError({1, 2, 3}).find("not a valid JPEG image"), std::string::npos) << LoadError({1, 2, 3});
    const std::string huge = LoadError(WithClaimedSize(NoisyJpeg(), 60000, 60000));
    EXPECT_NE(huge.find("too large"), std::string::npos) << huge;
    EXPECT_NE(huge.find("60000 x 60000"), std::string::npos) << huge;
    const std::string cut = LoadError(Truncated(NoisyJpeg(), 50));
    EXPECT_NE(cut.find("damaged"), std::string::npos) << cut;
}

TEST(JpegImageTest, SizeLimitsAreCheckedFromTheHeader)
{
    struct Case {
        unsigned Width, Height;
        bool Accepted;
    };
    const Case cases[] = {
        {16384, 4096, true},  // exactly 64 megapixels
        {16384, 4097, false},
        {16385, 16, false},
        {16, 16385, false},
        {8192, 8193, false},
        {60000, 60000, false},
    };
    const Bytes valid = NoisyJpeg();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + " x " + std::to_string(c.Height));
        TJPEGImage image;
        if (c.Accepted) {
            // Only the header is read, so no pixel memory is spent on the claimed size.
            ASSERT_NO_THROW(image.LoadFromBytes(WithClaimedSize(valid, c.Width, c.Height)));
            EXPECT_EQ(image.Width(), static_cast<int>(c.Width));
            EXPECT_EQ(image.Height(), static_cast<int>(c.Height));
        } else {
            EXPECT_THROW(image.LoadFromBytes(WithClaimedSize(valid, c.Width, c.Height)), Exception);
        }
    }
}

TEST(JpegImageTest, FailedDecodeIsReportedEveryTime)
{
    TJPEGImage image;
    image.LoadFromBytes(Truncated(NoisyJpeg(), 60));
    EXPECT_EQ(image.Width(), 96);
    EXPECT_THROW((void)image.Pixels(), Exception);
    EXPECT_THROW((void)image.Pixels(), Exception);
}

TEST(JpegImageTest, FailedLoadKeepsThePicture)
{
    TJPEGImage image;
    EXPECT_TRUE(image.Empty());
    EXPECT_TRUE(image.Pixels().Pixels.empty());
    image.LoadFromBytes(Picture("gradient"));
    EXPECT_THROW(image.LoadFromBytes(Bytes{0xFF, 0xD8, 0xFF}), Exception);
    EXPECT_EQ(image.Width(), 37);
    EXPECT_EQ(image.Pixels().Pixels.size(), 37u * 23u);

    // A new picture replaces the decoded pixels of the old one.
    image.LoadFromBytes(NoisyJpeg());
    EXPECT_EQ(image.Pixels().Width, 96);
    EXPECT_EQ(image.Pixels().Pixels.size(), 96u * 64u);
}

// A picture keeps its own copy of the bytes it was loaded from, unless they were said to
// last: then it reads them where they are, and nothing else changes. Copies of a picture
// stand on their own either way.
TEST(JpegImageTest, CopiedOrLastingBytesGiveTheSamePicture)
{
    const Bytes original = Picture("gradient");
    TJPEGImage reference;
    reference.LoadFromBytes(original);
    const std::vector<std::uint32_t> want = reference.Pixels().Pixels;

    Bytes scratch = original;
    TJPEGImage copied;
    copied.LoadFromBytes(scratch);
    std::fill(scratch.begin(), scratch.end(), std::uint8_t(0));  // the caller's bytes go
    EXPECT_EQ(copied.Pixels().Pixels, want) << "a copy of the bytes was kept";

    const Bytes lasting = original;
    TJPEGImage inPlace;
    inPlace.LoadFromLastingBytes(lasting);
    EXPECT_EQ(inPlace.Width(), 37);
    EXPECT_EQ(inPlace.Pixels().Pixels, want);

    auto held = std::make_unique<TJPEGImage>();
    held->LoadFromBytes(original);
    const TJPEGImage copyOfHeld = *held;  // the copy's bytes are its own
    held.reset();
    EXPECT_EQ(copyOfHeld.Pixels().Pixels, want);

    // Lasting bytes are checked as any others, and a refused load keeps the picture.
    EXPECT_THROW(inPlace.LoadFromLastingBytes(Bytes{0xFF, 0xD8, 0xFF}), Exception);
    EXPECT_EQ(inPlace.Width(), 37);
    inPlace.LoadFromBytes(NoisyJpeg());  // from lasting bytes to a copy of its own
    EXPECT_EQ(inPlace.Pixels().Width, 96);
}

// A picture read where it lies in the program's compiled-in files gives their memory back
// once decoded; its pixels are those of a copy, and its bytes read back unchanged.
TEST(JPEGImageTest, DecodingGivesTheCompiledInBytesBack)
{
    const auto embedded = LookupResource("test/nut@2x.jpg");
    ASSERT_GT(embedded.size(), 40000u);
    const std::vector<std::uint8_t> before(embedded.begin(), embedded.end());
    TJPEGImage copied;
    copied.LoadFromBytes(before);

    TJPEGImage inPlace;
    inPlace.LoadFromLastingBytes(embedded);
#ifdef __linux__
    ASSERT_GE(PresentPages(embedded), 8) << "read in full for the copy";
#endif
    EXPECT_EQ(inPlace.Pixels().Pixels, copied.Pixels().Pixels);
#ifdef __linux__
    EXPECT_EQ(PresentPages(embedded), 0);
#endif
    EXPECT_EQ(std::vector<std::uint8_t>(embedded.begin(), embedded.end()), before);
}

namespace {

// Where the compressed data of each scan begins and ends in a valid picture, where each restart marker
// (its 0xFF) is, and where the end marker is.
struct TScanLayout {
    std::vector<std::size_t> ScanStarts;
    std::vector<std::size_t> ScanEnds;  // the marker after the data
    std::vector<std::size_t> Restarts;
    std::vector<std::size_t> Segments;  // the 0xFF of each marker segment
    std::size_t End = 0;
};

TScanLayout LayoutOf(const Bytes& jpeg)
{
    TScanLayout layout;
    std::size_t pos = 2;
    while (pos + 3 < jpeg.size() && jpeg[pos] == 0xFF && jpeg[pos + 1] != 0xD9) {
        const std::uint8_t marker = jpeg[pos + 1];
        layout.Segments.push_back(pos);
        pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
        if (marker != 0xDA) continue;
        layout.ScanStarts.push_back(pos);
        for (; pos + 1 < jpeg.size(); ++pos) {
            if (jpeg[pos] != 0xFF || jpeg[pos + 1] == 0x00) continue;
            if (jpeg[pos + 1] < 0xD0 || jpeg[pos + 1] > 0xD7) break;
            layout.Restarts.push_back(pos++);
        }
        layout.ScanEnds.push_back(pos);
    }
    layout.End = pos;
    return layout;
}

Bytes Replaced(Bytes jpeg, std::size_t at, const Bytes& with)
{
    std::copy(with.begin(), with.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    return jpeg;
}

Bytes Erased(Bytes jpeg, std::size_t at, std::size_t count)
{
    const auto from = jpeg.begin() + static_cast<std::ptrdiff_t>(at);
    jpeg.erase(from, from + static_cast<std::ptrdiff_t>(count));
    return jpeg;
}

Bytes Inserted(Bytes jpeg, std::size_t at, const Bytes& what)
{
    jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), what.begin(), what.end());
    return jpeg;
}

// Sixteen 1 bits (0xFF is stuffed as 0xFF 0x00): never a Huffman code, the all-ones code being
// none. Where a code begins, they are a code missing from its table whatever the table.
const Bytes SixteenOnes = {0xFF, 0x00, 0xFF, 0x00};
// Enough ones that the code and extra bits in progress end within them and a code begins.
const Bytes SixtyFourOnes = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};

// Restart marker `which` moved `back` bytes earlier, into the data of the interval before it.
Bytes WithRestartMovedBack(const Bytes& jpeg, int which, std::size_t back)
{
    const std::size_t at = LayoutOf(jpeg).Restarts.at(static_cast<std::size_t>(which));
    EXPECT_NE(jpeg[at - back - 1], 0xFF) << "the marker would split a stuffed 0xFF";
    return Inserted(Erased(jpeg, at, 2), at - back, {jpeg[at], jpeg[at + 1]});
}

// The same picture with each value `from` of the AC Huffman tables defined after byte `after`
// made `to`.
Bytes WithAcValue(Bytes jpeg, std::uint8_t from, std::uint8_t to, std::size_t after = 0)
{
    bool changed = false;
    for (const std::size_t pos : LayoutOf(jpeg).Segments) {
        const std::size_t end = pos + 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
        for (std::size_t t = pos + 4; pos > after && jpeg[pos + 1] == 0xC4 && t + 17 <= end;) {
            std::size_t count = 0;
            for (int i = 1; i <= 16; ++i) count += jpeg[t + i];
            if (jpeg[t] >> 4 == 1)
                for (std::size_t v = t + 17; v < t + 17 + count; ++v)
                    if (jpeg[v] == from) jpeg[v] = to, changed = true;
            t += 17 + count;
        }
    }
    EXPECT_TRUE(changed) << "no AC table with the value " << int{from};
    return jpeg;
}

// The same picture with the sampling factors of its first component replaced.
Bytes WithSampling(const Bytes& jpeg, std::uint8_t sampling)
{
    return Replaced(jpeg, FindSegment(jpeg, {0xC0, 0xC1, 0xC2}) + 11, {sampling});
}

// The same picture with scan `which`'s successive approximation byte (Ah, Al) replaced.
Bytes WithApproximation(const Bytes& jpeg, int which, std::uint8_t ahAl)
{
    return Replaced(jpeg, LayoutOf(jpeg).ScanStarts.at(static_cast<std::size_t>(which)) - 1, {ahAl});
}

// The same picture with scan `which`'s band of coefficients ending at `end`.
Bytes WithBandEnd(const Bytes& jpeg, int which, std::uint8_t end)
{
    return Replaced(jpeg, LayoutOf(jpeg).ScanStarts.at(static_cast<std::size_t>(which)) - 2, {end});
}

// The same picture with the Huffman table selectors of its first scan's first component.
Bytes WithTables(const Bytes& jpeg, std::uint8_t tables)
{
    return Replaced(jpeg, FindSegment(jpeg, {0xDA}) + 6, {tables});
}

// The scan data of a picture cut: count bytes before the end marker removed.
Bytes WithScanCut(const Bytes& jpeg, std::size_t count) { return Erased(jpeg, LayoutOf(jpeg).End - count, count); }

// A grey picture of one 8 x 8 block in baseline coding, its compressed data given as text of
// '0' and '1' (padded with 1 bits, 0xFF stuffed). The DC table has one code, "0" (difference
// 0); the AC table five of 3 bits: "000" end of block, "001" sixteen zeros, "010" one
// coefficient of 1 bit, "011" one of 1 bit after 14 zeros, "100" one of 1 bit after 15 zeros.
Bytes OneBlockPicture(std::string bits)
{
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00};
    jpeg.insert(jpeg.end(), 64, 1);
    jpeg.insert(jpeg.end(), {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00,
                             0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
                             0xFF, 0xC4, 0x00, 0x18, 0x10, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0x00, 0xF0, 0x01, 0xE1, 0xF1,
                             0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00});
    bits.append((8 - bits.size() % 8) % 8, '1');
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        const auto byte = static_cast<std::uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2));
        jpeg.push_back(byte);
        if (byte == 0xFF) jpeg.push_back(0x00);
    }
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    return jpeg;
}

std::string Repeated(std::string_view text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

std::string CheckProblem(const Bytes& jpeg)
{
    TJpegHeader header;
    std::string problem;
    return CheckJpegFile(jpeg, header, problem) ? "" : problem.empty() ? "(empty problem)" : problem;
}

}  // namespace

// Every picture the program and the tests show passes the check of its compressed data, and
// is decoded on each platform.
TEST(JpegEntropyCheckTest, ValidPicturesPass)
{
    const char* const names[] = {"flat",     "gradient",          "grey", "bgr",     "progressive", "noisy",
                                 "cmyk",     "noisy-progressive", "bolt", "bolt@2x", "nut",         "nut@2x",
                                 "restarts", "progressive-restarts"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Bytes jpeg = CommittedPicture(name);
        ASSERT_FALSE(jpeg.empty());
        EXPECT_EQ(CheckProblem(jpeg), "");
        if (std::string_view(name) != "cmyk") {
            EXPECT_EQ(LoadError(jpeg), "");
        }
    }
    // A picture of 694 scans refining one coefficient at a time: refused for their number
    // alone, and its first 256 scans (ended there, a valid picture) pass.
    const Bytes many = CommittedPicture("many-scans");
    EXPECT_EQ(CheckProblem(many), "more than 256 scans");
    const TScanLayout layout = LayoutOf(many);
    ASSERT_GT(layout.ScanStarts.size(), 256u);
    Bytes first(many.begin(), many.begin() + static_cast<std::ptrdiff_t>(layout.ScanEnds[255]));
    first.insert(first.end(), {0xFF, 0xD9});
    EXPECT_EQ(CheckProblem(first), "");
    EXPECT_EQ(LoadError(first), "");
}

// Damage inside the compressed data or the coding tables that leaves the file's structure
// intact. The check refuses it, and so does each platform's decoder: libjpeg on Linux, the
// check before WIC on Windows.
TEST(JpegEntropyCheckTest, DamagedPicturesAreRefused)
{
    const Bytes gradient = CommittedPicture("gradient");  // three components, Y sampled 2 x 2
    const Bytes grey = CommittedPicture("grey");
    const Bytes noisy = CommittedPicture("noisy");
    const Bytes restarts = CommittedPicture("restarts");  // a restart marker every 2 MCUs
    const Bytes progressive = CommittedPicture("progressive");
    const TScanLayout noisyLayout = LayoutOf(noisy);
    const TScanLayout restartLayout = LayoutOf(restarts);
    const TScanLayout progressiveLayout = LayoutOf(progressive);
    const std::size_t noisyData = noisyLayout.End - noisyLayout.ScanStarts[0];
    ASSERT_EQ(restartLayout.Restarts.size(), 11u);
    ASSERT_EQ(progressiveLayout.ScanStarts.size(), 10u);

    struct Case {
        const char* Name;
        Bytes Data;
        const char* Problem;        // what the check says
        bool LibjpegSeesIt = true;  // whether libjpeg refuses it too
    };
    const Case cases[] = {
        {"bad code at the start of an interleaved scan", Replaced(gradient, LayoutOf(gradient).ScanStarts[0], SixteenOnes),
         "a Huffman code that is not in its table"},
        {"bad code at the start of a grey scan", Replaced(grey, LayoutOf(grey).ScanStarts[0], SixteenOnes),
         "a Huffman code that is not in its table"},
        {"bad code in the middle of a scan", Replaced(noisy, noisyLayout.ScanStarts[0] + noisyData / 2, SixtyFourOnes),
         "a Huffman code that is not in its table"},
        {"bad code after a restart marker", Replaced(restarts, restartLayout.Restarts[4] + 2, SixteenOnes),
         "a Huffman code that is not in its table"},
        {"bad code in a progressive DC scan", Replaced(progressive, progressiveLayout.ScanStarts[0], SixteenOnes),
         "a Huffman code that is not in its table"},
        {"bad code in a progressive AC scan", Replaced(progressive, progressiveLayout.ScanStarts[1], SixteenOnes),
         "a Huffman code that is not in its table"},
        {"bad code in a refining AC scan", Replaced(progressive, progressiveLayout.ScanStarts[5], SixteenOnes),
         "a Huffman code that is not in its table"},
        {"scan cut by a third", WithScanCut(noisy, noisyData / 3), "the compressed data of a scan ends early"},
        {"scan cut by 8 bytes", WithScanCut(noisy, 8), "the compressed data of a scan ends early"},
        {"interval cut by a byte", Erased(restarts, restartLayout.Restarts[5] - 1, 1),
         "the compressed data of a scan ends early"},
        {"restart marker missing", Erased(restarts, restartLayout.Restarts[3], 2),
         "a scan has more compressed data than its blocks need"},
        {"restart marker too early", WithRestartMovedBack(restarts, 3, 6), "the compressed data of a scan ends early"},
        // libjpeg reads ahead and drops what it has read at the end of an interval unnoticed;
        // the check does not, as this is how data that decodes into the wrong blocks is seen.
        {"a byte too many in an interval", Inserted(restarts, restartLayout.Restarts[6], {0x55}),
         "a scan has more compressed data than its blocks need", false},
        {"a byte too many at the end of the scan", Inserted(noisy, noisyLayout.End, {0x55}),
         "a scan has more compressed data than its blocks need", false},
        // One coefficient of 1 bit made the same after fifteen zeros: the same bits, but the
        // blocks overflow.
        {"blocks run past 64 coefficients", WithAcValue(gradient, 0x01, 0xF1), "a block has more than 64 coefficients"},
        {"progressive blocks run past the band", WithBandEnd(progressive, 1, 2),
         "a block has coefficients beyond its scan's band"},
        {"refining scan before the scan it refines", WithApproximation(progressive, 5, 0x32),
         "the progressive scans do not fit together"},
        {"scan uses undefined tables", WithTables(grey, 0x11), "a scan uses a Huffman table that is not defined"},
        {"refining scan with a coefficient of 2 bits", WithAcValue(progressive, 0x01, 0x02, progressiveLayout.ScanEnds[4]),
         "a refining scan has a coefficient larger than one bit"},
        {"more codes of 2 bits than there are", Replaced(OneBlockPicture("0000"), 112, {5, 0}), "a Huffman table is invalid"},
        {"DC difference of 16 bits", Replaced(OneBlockPicture("0000"), 105, {0x10}), "a Huffman table is invalid"},
        {"18 blocks in each unit", WithSampling(gradient, 0x44), "an interleaved scan has too many blocks in each unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string problem = CheckProblem(c.Data);
        EXPECT_NE(problem, "");
        if (*c.Problem) {
            EXPECT_EQ(problem, c.Problem);
        }
#ifdef _WIN32
        EXPECT_NE(LoadError(c.Data), "");  // the check before WIC
#else
        if (c.LibjpegSeesIt) {
            EXPECT_NE(LoadError(c.Data), "");  // the Linux decoder
        }
#endif
    }
}

// The AC coefficients of a block end with its 63rd: a run of zeros or a coefficient may reach it,
// not pass it. libjpeg lets a block run over unnoticed (into the next block's data, in the end).
TEST(JpegEntropyCheckTest, CoefficientsEndWithTheBlock)
{
    const std::string eob = "000", zrl = "001", one = "0101", after14 = "0111", after15 = "1001";
    struct Case {
        const char* Name;
        std::string Bits;
        const char* Problem;
    };
    const Case cases[] = {
        {"end of block at once", "0" + eob, ""},
        {"63 coefficients", "0" + Repeated(one, 63), ""},
        {"a run to the last coefficient", "0" + Repeated(zrl, 3) + after14, ""},
        {"sixteen zeros to the last coefficient", "0" + Repeated(zrl, 2) + after14 + zrl, ""},
        {"a run past the last coefficient", "0" + Repeated(zrl, 3) + after15, "a block has more than 64 coefficients"},
        {"sixteen zeros past the last coefficient", "0" + Repeated(zrl, 4), "a block has more than 64 coefficients"},
        {"block cut before its end", "0" + one, "the compressed data of a scan ends early"},
        {"a byte after the block", "0" + eob + "0000" + "00000000", "a scan has more compressed data than its blocks need"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes jpeg = OneBlockPicture(c.Bits);
        EXPECT_EQ(CheckProblem(jpeg), c.Problem);
        // Each platform's decoder shows the valid ones; Windows refuses the others.
#ifdef _WIN32
        EXPECT_EQ(LoadError(jpeg).empty(), *c.Problem == 0);
#else
        if (*c.Problem == 0) {
            EXPECT_EQ(LoadError(jpeg), "");
        }
#endif
    }
}

#ifndef _WIN32
// Every single bit flipped in the compressed data of small pictures: whatever libjpeg (and so
// the Linux program) refuses, the check refuses too, so Windows shows no picture that Linux
// refuses. The check may refuse more: libjpeg lets some damage pass unnoticed.
TEST(JpegEntropyCheckTest, RefusesWhatLibjpegRefuses)
{
    for (const char* name : {"gradient", "grey", "progressive", "restarts", "noisy-progressive", "progressive-restarts"}) {
        SCOPED_TRACE(name);
        const Bytes jpeg = CommittedPicture(name);
        const TScanLayout layout = LayoutOf(jpeg);
        int libjpegRefused = 0, missed = 0;
        // The long pictures: every seventh byte of them.
        const std::size_t step = jpeg.size() > 2000 ? 7 : 1;
        for (std::size_t at = layout.ScanStarts[0]; at < layout.End; at += step)
            for (int bit = 0; bit < 8; ++bit) {
                Bytes damaged = jpeg;
                damaged[at] ^= static_cast<std::uint8_t>(1 << bit);
                if (LoadError(damaged).empty()) continue;
                ++libjpegRefused;
                if (CheckProblem(damaged).empty()) {
                    ++missed;
                    ADD_FAILURE() << "byte " << at << " bit " << bit << " refused by libjpeg only";
                }
                if (missed > 5) return;
            }
        EXPECT_GT(libjpegRefused, 0);
    }
}

// The Windows tests decode the committed files in place of the encoder's output. They must be
// the same pictures: same size, same decoding result or error, pixels within rounding of each
// other (the bytes themselves may differ with libjpeg's version). With
// NEJI_WRITE_JPEG_PICTURES=1 the test writes the encoder's pictures over the committed files.
TEST(JpegImageTest, CommittedPicturesMatchTheEncoder)
{
    const char* write = std::getenv("NEJI_WRITE_JPEG_PICTURES");
    for (const char* name : PictureNames) {
        SCOPED_TRACE(name);
        const Bytes encoded = Picture(name);
        if (write && std::string(write) == "1") {
            std::ofstream out(std::string(NEJI_TEST_SOURCE_DIR "/fixtures/jpeg/") + name + ".jpg", std::ios::binary);
            out.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
            ASSERT_TRUE(out.good());
            continue;
        }
        const Bytes committed = CommittedPicture(name);
        ASSERT_FALSE(committed.empty()) << "tests/fixtures/jpeg/" << name << ".jpg is missing";
        EXPECT_EQ(LoadError(committed), LoadError(encoded));
        if (!LoadError(encoded).empty()) continue;
        TJPEGImage a, b;
        a.LoadFromBytes(committed);
        b.LoadFromBytes(encoded);
        ASSERT_EQ(a.Width(), b.Width());
        ASSERT_EQ(a.Height(), b.Height());
        int worst = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const std::uint32_t p = a.Pixels().At(x, y), q = b.Pixels().At(x, y);
                worst = std::max({worst, std::abs(RedOf(p) - RedOf(q)), std::abs(GreenOf(p) - GreenOf(q)),
                                  std::abs(BlueOf(p) - BlueOf(q))});
            }
        EXPECT_LE(worst, 4);
    }
}
#endif
