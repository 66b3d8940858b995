#pragma once
// Reads a Windows icon file into images with transparency, and makes a QIcon that hands out
// each of the file's entries exactly as drawn.
//
// Qt's own icon reader ignores the transparency mask of 24-bit entries (masked pixels come
// out opaque black), so the program reads its icon itself.

#include <QIcon>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

// One entry of an .ico file: its size, as its header gives it, and its bytes (a span into the
// file's data).
struct TIcoEntry {
    QSize Size;
    std::span<const std::uint8_t> Bytes;
};

// The entries of an .ico file whose headers can be read, in file order, without decoding
// their pixels. Entries that are cut short or of a kind not handled here (palette images,
// compressed bitmaps) are skipped; a file that is not an icon at all gives no entries.
std::vector<TIcoEntry> ReadIcoEntries(std::span<const std::uint8_t> data);

// The pixels of one entry as an ARGB32 image (the mask's transparency in its alpha), or
// nothing when they cannot be read.
std::optional<QImage> DecodeIcoEntry(const TIcoEntry& entry);

// The pixels of one entry a band of bandRows rows at a time, top to bottom, each band handed
// to take as ARGB32 values (width values a row), so that no more than a band is held at
// once. The entry is checked before the first band: it is either handed over whole or, when
// it cannot be read, not at all (the result is false then).
bool DecodeIcoEntryInBands(const TIcoEntry& entry, int bandRows,
                           const std::function<void(std::span<const std::uint32_t>)>& take);

// Every entry of an .ico file that can be read, as ARGB32 images in file order.
std::vector<QImage> ReadIcoImages(std::span<const std::uint8_t> data);

// An icon whose sizes are the file's entries. Asked for one of them, at any device pixel
// ratio, it gives that entry pixel for pixel (no rescaled copy): the window manager then gets
// the drawn images on a scaled desktop too. It keeps no pixels: each request decodes its
// entry again from data, which must outlive the icon (the program's compiled-in resources
// do). Other sizes get the nearest larger entry scaled down.
QIcon MakeExactIcon(std::span<const std::uint8_t> data);
