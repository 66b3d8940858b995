// Feeds arbitrary bytes to the check of a JPEG file's structure and compressed data: on any
// input it ends, reads nothing outside the input, and answers consistently.
#include "picture/JPEGEntropyCheck.h"

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    TJpegHeader header, checkedHeader;
    std::string problem;
    const bool headerRead = ReadJpegFrameHeader(bytes, header, problem);
    // The program reads the data of pictures up to 64 megapixels only; a progressive scan
    // costs one pass over the blocks, so the runs keep to smaller ones.
    if (headerRead && header.Width * header.Height > (1LL << 22)) return 0;
    const bool checked = CheckJpegFile(bytes, checkedHeader, problem);
    if (!checked && problem.empty()) std::abort();  // a refusal always says why
    // A file that passes as a whole has the header read on its own.
    if (checked && (!headerRead || checkedHeader.Width != header.Width || checkedHeader.Height != header.Height ||
                    checkedHeader.ColourModel != header.ColourModel))
        std::abort();
    return 0;
}
