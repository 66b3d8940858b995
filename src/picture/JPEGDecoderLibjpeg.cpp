// The JPEG decoder beneath TJPEGImage on Linux: libjpeg (libjpeg-turbo).

#include "picture/JPEGDecoder.h"

#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <cstring>

#include <jpeglib.h>

namespace {

// What one run of libjpeg found out, copied out of libjpeg's structures before they are freed.
struct TJpegFacts {
    unsigned Width;
    unsigned Height;
    int Components;
    J_COLOR_SPACE ColorSpace;
};

// Everything libjpeg touches during one run. libjpeg reports errors through a longjmp back
// into RunLibjpeg; keeping this state outside that function (and trivially destructible)
// means that nothing RunLibjpeg reads after the jump is one of its own locals changed since
// setjmp, whose value would then be indeterminate.
struct TJpegSession {
    jpeg_decompress_struct Info;
    jpeg_error_mgr Errors;
    jpeg_progress_mgr Progress;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    TJpegFacts Facts;
};

// The callbacks run inside libjpeg's C frames: they may longjmp out of them, but an exception
// must never pass through them.
extern "C" {

static void NejiJpegFail(j_common_ptr cinfo)
{
    auto* session = static_cast<TJpegSession*>(cinfo->client_data);
    (*cinfo->err->format_message)(cinfo, session->Message);
    std::longjmp(session->Jump, 1);
}

// Level -1 is a warning about damaged data (premature end, bad Huffman code, ...), after which
// libjpeg would go on and fill in grey; we refuse the picture instead. Higher levels are
// trace messages, which are dropped.
static void NejiJpegMessage(j_common_ptr cinfo, int msgLevel)
{
    if (msgLevel < 0) NejiJpegFail(cinfo);
}

// libjpeg's default would print to stderr.
static void NejiJpegOutput(j_common_ptr) {}

static void NejiJpegProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor) return;
    const auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (info->input_scan_number > MaxJpegScans) {
        auto* session = static_cast<TJpegSession*>(cinfo->client_data);
        std::snprintf(session->Message, sizeof session->Message, "more than %d scans", MaxJpegScans);
        std::longjmp(session->Jump, 1);
    }
}

}  // extern "C"

// Reads the header of data (out == nullptr) or decodes the whole picture into out, which
// must hold expectedWidth * expectedHeight 32-bit pixels. Returns false, with session->Message
// filled in, when libjpeg gives up. Only plain C data lives in this function, as longjmp
// requires, and libjpeg's memory is released on every path.
bool RunLibjpeg(TJpegSession* session, const std::uint8_t* data, std::size_t size,
                std::uint32_t* out, unsigned expectedWidth, unsigned expectedHeight)
{
    std::memset(session, 0, sizeof *session);  // also makes destroying before creating harmless
    session->Info.err = jpeg_std_error(&session->Errors);
    session->Errors.error_exit = NejiJpegFail;
    session->Errors.emit_message = NejiJpegMessage;
    session->Errors.output_message = NejiJpegOutput;
    session->Info.client_data = session;
    session->Progress.progress_monitor = NejiJpegProgress;

    if (setjmp(session->Jump) != 0) {
        jpeg_destroy_decompress(&session->Info);
        return false;
    }

    jpeg_create_decompress(&session->Info);
    session->Info.progress = &session->Progress;
    jpeg_mem_src(&session->Info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&session->Info, TRUE);
    session->Facts = {session->Info.image_width, session->Info.image_height,
                      session->Info.num_components, session->Info.jpeg_color_space};

    if (out != nullptr) {
        // libjpeg writes the 0xFFRRGGBB values of TPixelImage directly: in memory they are the
        // bytes B, G, R, A on a little-endian machine and A, R, G, B on a big-endian one. The
        // alpha forms (rather than the X ones) make the fourth byte 255, not left undefined.
        session->Info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
        jpeg_start_decompress(&session->Info);
        if (session->Info.output_width != expectedWidth ||
            session->Info.output_height != expectedHeight ||
            session->Info.output_components != 4) {
            // Cannot happen for the data the header was read from, but the rows below would
            // then overrun out.
            std::snprintf(session->Message, sizeof session->Message, "unexpected output layout");
            jpeg_destroy_decompress(&session->Info);
            return false;
        }
        const std::size_t stride = expectedWidth;
        while (session->Info.output_scanline < session->Info.output_height) {
            JSAMPROW row = reinterpret_cast<JSAMPROW>(out + session->Info.output_scanline * stride);
            jpeg_read_scanlines(&session->Info, &row, 1);
        }
        jpeg_finish_decompress(&session->Info);
    }

    jpeg_destroy_decompress(&session->Info);
    return true;
}

}  // namespace

bool ReadJpegHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem)
{
    if constexpr (sizeof(std::size_t) > sizeof(unsigned long)) {
        if (data.size() > static_cast<std::size_t>(static_cast<unsigned long>(-1))) {
            problem = "the file is too large";
            return false;
        }
    }
    TJpegSession session;
    if (!RunLibjpeg(&session, data.data(), data.size(), nullptr, 0, 0)) {
        problem = session.Message;
        return false;
    }
    const TJpegFacts& facts = session.Facts;
    header.Width = facts.Width;
    header.Height = facts.Height;
    switch (facts.ColorSpace) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        header.ColourModel = TJpegColourModel::Shown;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        header.ColourModel = TJpegColourModel::Cmyk;
        break;
    default:
        header.ColourModel = TJpegColourModel::Unknown;
    }
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> data, TPixelImage& image, std::string& problem)
{
    TJpegSession session;
    if (!RunLibjpeg(&session, data.data(), data.size(), image.Pixels.data(),
                    static_cast<unsigned>(image.Width), static_cast<unsigned>(image.Height))) {
        problem = session.Message;
        return false;
    }
    return true;
}
