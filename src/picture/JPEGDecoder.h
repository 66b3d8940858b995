#pragma once
// The decoder beneath TJPEGImage, one per operating system: libjpeg on Linux
// (JPEGDecoderLibjpeg.cpp), the Windows Imaging Component on Windows (JPEGDecoderWic.cpp).
// TJPEGImage keeps the rules (size limits, which colour models are shown, the messages); a
// decoder only reads, and treats any damage it can see as an error rather than making up
// pixels.

#include "base/Graphics.h"

#include <cstdint>
#include <span>
#include <string>

// A progressive picture is decoded once per scan, so a small file with thousands of scans
// can keep the program busy for minutes. Pictures written by ordinary encoders use about ten.
constexpr int MaxJpegScans = 256;

enum class TJpegColourModel {
    Shown,    // grey, YCbCr or RGB: decoded to TPixelImage
    Cmyk,     // CMYK or YCCK
    Unknown,
};

struct TJpegHeader {
    long long Width = 0;
    long long Height = 0;
    TJpegColourModel ColourModel = TJpegColourModel::Unknown;
};

// Reads the size and colour model from data's headers, without decoding the picture.
// Returns false, with problem set to a short English phrase, when data is not a JPEG file the
// decoder can read.
bool ReadJpegHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem);

// Decodes data into image, whose Width, Height and Pixels (Width * Height values) are set
// from the header already. Returns false, with problem set, when the data is damaged or cut
// short; image.Pixels then holds no meaningful picture.
bool DecodeJpeg(std::span<const std::uint8_t> data, TPixelImage& image, std::string& problem);
