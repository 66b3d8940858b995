// The JPEG pictures of the browser program: the browser's own decoder draws them (the image
// peer hands it the checked bytes), so the program carries no codec. The headers are read
// here for the picture's size; pixels are never decoded in the program.

#include "picture/JPEGDecoder.h"
#include "picture/JPEGEntropyCheck.h"

bool ReadJpegHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem)
{
    return ReadJpegFrameHeader(data, header, problem);
}

bool DecodeJpeg(std::span<const std::uint8_t>, TPixelImage&, std::string& problem)
{
    problem = "the browser decodes the pictures of this program";
    return false;
}
