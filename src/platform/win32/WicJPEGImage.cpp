// The JPEG decoder beneath TJPEGImage on Windows: the Windows Imaging Component, which every
// Windows since XP SP3 has, so the program carries no codec of its own.
//
// WIC's JPEG decoder fills in whatever is missing or unreadable and reports success, and it
// may decode the whole picture as soon as it is opened. So the headers are read here, without
// WIC, and before WIC decodes, the file's structure is walked from start to end: every segment
// in bounds, only the markers that may appear where they appear, restart markers in order, at
// most MaxJpegScans scans, and the end marker as the file's last two bytes. What this cannot
// see is damage inside the compressed data of a scan that leaves its structure intact (a bad
// Huffman code): WIC shows such a picture with the damaged blocks made up.

#include "platform/JPEGDecoder.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

// ---- The file's structure

struct TMarkerWalk {
    explicit TMarkerWalk(std::span<const std::uint8_t> data) : Data(data) {}

    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
    std::string Problem;

    bool Fail(const char* problem)
    {
        Problem = problem;
        return false;
    }
    bool FailMarker(const char* what, std::uint8_t marker)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%s 0x%02X", what, marker);
        Problem = text;
        return false;
    }

    // Reads the next marker (after any fill bytes) into marker.
    bool NextMarker(std::uint8_t& marker)
    {
        if (Pos >= Data.size() || Data[Pos] != 0xFF) return Fail("a segment does not start with a marker");
        while (Pos < Data.size() && Data[Pos] == 0xFF) ++Pos;
        if (Pos >= Data.size()) return Fail("the file ends inside a marker");
        marker = Data[Pos++];
        if (marker == 0x00) return Fail("a segment does not start with a marker");
        return true;
    }

    // The payload of the segment that starts at Pos (its length field included in the count),
    // leaving Pos after it.
    bool Segment(std::span<const std::uint8_t>& payload)
    {
        if (Data.size() - Pos < 2) return Fail("the file ends inside a segment");
        const std::size_t length = static_cast<std::size_t>(Data[Pos]) << 8 | Data[Pos + 1];
        if (length < 2) return Fail("a segment has an impossible length");
        if (Data.size() - Pos < length) return Fail("the file ends inside a segment");
        payload = Data.subspan(Pos + 2, length - 2);
        Pos += length;
        return true;
    }
};

bool IsSof(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }
bool IsRst(std::uint8_t m) { return m >= 0xD0 && m <= 0xD7; }
bool IsApp(std::uint8_t m) { return m >= 0xE0 && m <= 0xEF; }

// What the frame header says.
struct TFrame {
    bool Found = false;
    TJpegHeader Header;
};

bool ReadSof(TMarkerWalk& walk, std::uint8_t marker, std::span<const std::uint8_t> p, TFrame& frame)
{
    if (frame.Found) return walk.Fail("the file has two frame headers");
    // Baseline, extended and progressive Huffman coding are what WIC decodes; arithmetic
    // coding, lossless and hierarchical pictures it does not.
    if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
        return walk.FailMarker("unsupported JPEG process, frame marker", marker);
    if (p.size() < 6) return walk.Fail("the frame header is too short");
    if (p[0] != 8) return walk.Fail("only 8-bit samples are supported");
    frame.Found = true;
    frame.Header.Height = p[1] << 8 | p[2];
    frame.Header.Width = p[3] << 8 | p[4];
    const int components = p[5];
    if (p.size() != 6 + 3u * components) return walk.Fail("the frame header has the wrong length");
    if (frame.Header.Width == 0) return walk.Fail("the picture has no columns");
    if (frame.Header.Height == 0) return walk.Fail("the picture has no rows");
    // Four channels are CMYK, or YCCK (which is CMYK too): not shown either way.
    frame.Header.ColourModel = components == 1 || components == 3 ? TJpegColourModel::Shown
                               : components == 4                  ? TJpegColourModel::Cmyk
                                                                  : TJpegColourModel::Unknown;
    for (int i = 0; i < components; ++i) {
        const std::uint8_t sampling = p[6 + 3 * i + 1];
        if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4)
            return walk.Fail("a component has an impossible sampling factor");
    }
    return true;
}

// Moves over the compressed data of a scan, up to the next marker that is neither a stuffed
// 0xFF nor a restart marker. Restart markers count 0 to 7 and only come with an interval.
bool SkipScanData(TMarkerWalk& walk, unsigned restartInterval)
{
    const std::span<const std::uint8_t> data = walk.Data;
    unsigned nextRst = 0;
    for (;;) {
        while (walk.Pos < data.size() && data[walk.Pos] != 0xFF) ++walk.Pos;
        std::size_t next = walk.Pos + 1;
        while (next < data.size() && data[next] == 0xFF) ++next;
        if (next >= data.size()) return walk.Fail("the file ends inside a scan");
        const std::uint8_t byte = data[next];
        if (byte == 0x00) {
            walk.Pos = next + 1;
        } else if (IsRst(byte)) {
            if (restartInterval == 0 || byte != 0xD0 + nextRst)
                return walk.FailMarker("restart marker out of place:", byte);
            nextRst = (nextRst + 1) % 8;
            walk.Pos = next + 1;
        } else {
            return true;  // walk.Pos is at the 0xFF of the marker after the scan
        }
    }
}

// Reads the headers up to the first scan into frame. With whole, walks the rest of the file
// as well, up to the end marker.
bool Walk(TMarkerWalk& walk, TFrame& frame, bool whole)
{
    const std::span<const std::uint8_t> data = walk.Data;
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8) return walk.Fail("no start marker");
    walk.Pos = 2;
    unsigned restartInterval = 0;
    int scans = 0;
    for (;;) {
        std::uint8_t marker = 0;
        if (!walk.NextMarker(marker)) return false;
        if (marker == 0xD9) {  // end of image
            if (scans == 0) return walk.Fail("the file has no picture data");
            if (walk.Pos != data.size()) return walk.Fail("data follows the end marker");
            return true;
        }
        if (marker == 0xD8 || marker == 0x01 || IsRst(marker)) return walk.FailMarker("unexpected marker", marker);
        std::span<const std::uint8_t> payload;
        if (!walk.Segment(payload)) return false;
        if (IsSof(marker)) {
            if (!ReadSof(walk, marker, payload, frame)) return false;
        } else if (marker == 0xDD) {  // restart interval
            if (payload.size() != 2) return walk.Fail("the restart interval has the wrong length");
            restartInterval = static_cast<unsigned>(payload[0] << 8 | payload[1]);
        } else if (marker == 0xDA) {  // start of scan
            if (!frame.Found) return walk.Fail("a scan comes before the frame header");
            if (!whole) return true;
            if (++scans > MaxJpegScans) {
                walk.Problem = "more than " + std::to_string(MaxJpegScans) + " scans";
                return false;
            }
            if (!SkipScanData(walk, restartInterval)) return false;
        } else if (!(marker == 0xC4 || marker == 0xDB || marker == 0xFE || marker == 0xDC || IsApp(marker))) {
            // Anything but tables, comments and application data, whose contents matter only
            // to the decoder.
            return walk.FailMarker("unknown marker", marker);
        }
    }
}

// ---- WIC

// Releases a COM interface when it goes out of scope.
template <class T>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(const TComPtr&) = delete;
    TComPtr& operator=(const TComPtr&) = delete;
    ~TComPtr() { if (FPtr) FPtr->Release(); }
    T* operator->() const { return FPtr; }
    T* Get() const { return FPtr; }
    T** Out() { return &FPtr; }

private:
    T* FPtr = nullptr;
};

// COM for the calling thread, for as long as the object lives. A thread that has COM already,
// in either model, keeps it: WIC works in both.
class TComScope {
public:
    TComScope() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
    ~TComScope() { if (SUCCEEDED(FResult)) CoUninitialize(); }

private:
    HRESULT FResult;
};

std::string HResultText(HRESULT hr)
{
    char text[32];
    std::snprintf(text, sizeof text, "WIC error 0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

}  // namespace

bool ReadJpegHeader(std::span<const std::uint8_t> data, TJpegHeader& header, std::string& problem)
{
    TMarkerWalk walk{data};
    TFrame frame;
    if (!Walk(walk, frame, false)) {
        problem = walk.Problem;
        return false;
    }
    header = frame.Header;
    return true;
}

bool DecodeJpeg(std::span<const std::uint8_t> data, TPixelImage& image, std::string& problem)
{
    TMarkerWalk walk{data};
    TFrame frame;
    if (!Walk(walk, frame, true)) {
        problem = walk.Problem;
        return false;
    }
    if (data.size() > std::numeric_limits<DWORD>::max() || frame.Header.Width != image.Width ||
        frame.Header.Height != image.Height) {
        problem = "unexpected output layout";  // not for the data the header was read from
        return false;
    }

    TComScope com;
    TComPtr<IWICImagingFactory> factory;
    TComPtr<IWICStream> stream;
    TComPtr<IWICBitmapDecoder> decoder;
    TComPtr<IWICBitmapFrameDecode> source;
    TComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // The first version of the factory: the one every Windows with WIC has.
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out()));
    if (SUCCEEDED(hr)) hr = factory->CreateStream(stream.Out());
    // WIC only reads from the buffer; its interface is not const-correct.
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    // The JPEG decoder and no other, whatever the bytes look like.
    if (SUCCEEDED(hr)) hr = factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, decoder.Out());
    if (SUCCEEDED(hr)) hr = decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, source.Out());
    if (SUCCEEDED(hr)) hr = source->GetSize(&width, &height);
    if (SUCCEEDED(hr) && (width != static_cast<UINT>(image.Width) || height != static_cast<UINT>(image.Height)))
        hr = WINCODEC_ERR_BADIMAGE;
    // 32bppBGRA: on Windows (always little-endian) the 0xFFRRGGBB values of TPixelImage, with
    // the opaque alpha that 32bppBGR would leave undefined.
    if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.Out());
    if (SUCCEEDED(hr))
        hr = converter->Initialize(source.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                   nullptr, 0.0, WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr))
        hr = converter->CopyPixels(nullptr, static_cast<UINT>(image.Stride()),
                                   static_cast<UINT>(image.Pixels.size() * sizeof(std::uint32_t)),
                                   reinterpret_cast<BYTE*>(image.Pixels.data()));
    if (FAILED(hr)) {
        problem = HResultText(hr);
        return false;
    }
    return true;
}
