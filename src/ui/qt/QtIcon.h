#pragma once
// Reads a Windows icon file into images with transparency.
//
// Qt's own icon reader ignores the transparency mask of 24-bit entries (masked pixels come
// out opaque black), so the program reads its icon itself.

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

// Every entry of an .ico file that can be read, as ARGB32 images in file order. Entries that
// are damaged, cut short or of a kind not handled here (palette images) are skipped; a file
// that is not an icon at all gives no images.
std::vector<QImage> ReadIcoImages(std::span<const std::uint8_t> data);
