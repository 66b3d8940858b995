#pragma once
// A JPEG picture: the bytes are kept as loaded and decoded only when the pixels are first
// needed, so that loading a form with many pictures stays cheap.

#include "base/Graphics.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TJPEGImage : public TGraphic {
public:
    // The largest picture accepted, in either direction and in total. A few bytes of header
    // can claim a picture of gigabytes; anything beyond these is refused before decoding.
    static constexpr int MaxDimension = 16384;
    static constexpr long long MaxPixels = 64LL * 1024 * 1024;

    TJPEGImage() = default;

    // Keeps a copy of data and reads its header to learn the size. Throws Exception when
    // data is not a JPEG image this class can show (empty, not JPEG, damaged header, CMYK,
    // too large); the picture then keeps what it held before.
    void LoadFromBytes(std::span<const std::uint8_t> data);

    bool Empty() const { return FData.empty(); }
    // The bytes as loaded, for a toolkit that decodes the picture itself.
    std::span<const std::uint8_t> Bytes() const { return FData; }
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }

    // Decodes on the first call and keeps the result. Throws Exception, on every call, when
    // the compressed data is damaged or cut short: the decoder's warnings count as errors here,
    // since they mean parts of the picture would be made up. An empty picture has no pixels.
    // Not safe to call from two threads at once on the same picture.
    const TPixelImage& Pixels() const override;

private:
    std::vector<std::uint8_t> FData;
    int FWidth = 0;
    int FHeight = 0;
    mutable std::optional<TPixelImage> FPixels;
};
