// The JPEG decoder beneath TJPEGImage on Windows: the Windows Imaging Component, which every
// Windows since XP SP3 has, so the program carries no codec of its own.
//
// WIC's JPEG decoder fills in whatever is missing or unreadable and reports success, and it
// may decode the whole picture as soon as it is opened. So the headers are read here without
// WIC, and before WIC decodes, the whole file is read through without it (JPEGEntropyCheck.h):
// its structure, and the Huffman-coded data of every scan down to each block. A picture that
// fails there is refused, as the Linux decoder refuses it.

#include "picture/JPEGDecoder.h"
#include "picture/JPEGEntropyCheck.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <limits>
#include <string>

namespace {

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
    return ReadJpegFrameHeader(data, header, problem);
}

bool DecodeJpeg(std::span<const std::uint8_t> data, TPixelImage& image, std::string& problem)
{
    TJpegHeader header;
    if (!CheckJpegFile(data, header, problem)) return false;
    if (data.size() > std::numeric_limits<DWORD>::max() || header.Width != image.Width ||
        header.Height != image.Height) {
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
