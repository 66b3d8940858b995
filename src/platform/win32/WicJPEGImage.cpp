// TJPEGImage on Windows: decoded by the Windows Imaging Component, which every Windows since
// XP SP3 has, so the program needs no codec of its own.

#include "platform/JPEGImage.h"

#include "platform/SysUtils.h"

#include <windows.h>
#include <wincodec.h>

#include <limits>
#include <new>

namespace {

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

// COM for the calling thread, for as long as the object lives. A thread that has COM already
// (in either model) keeps it: WIC works in both.
class TComScope {
public:
    TComScope() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    TComScope(const TComScope&) = delete;
    TComScope& operator=(const TComScope&) = delete;
    ~TComScope() { if (SUCCEEDED(FResult)) CoUninitialize(); }

private:
    HRESULT FResult;
};

UnicodeString HResultText(HRESULT hr)
{
    static const char digits[] = "0123456789ABCDEF";
    char text[] = "HRESULT 0x00000000";
    const auto value = static_cast<unsigned long>(hr);
    for (int i = 0; i < 8; ++i) text[17 - i] = digits[(value >> (4 * i)) & 0xF];
    return UnicodeString::FromUtf8(text);
}

// The first frame of data, decoded by WIC's JPEG decoder (and no other: a PNG is not a JPEG).
struct TWicFrame {
    TComScope Com;
    TComPtr<IWICImagingFactory> Factory;
    TComPtr<IWICStream> Stream;
    TComPtr<IWICBitmapDecoder> Decoder;
    TComPtr<IWICBitmapFrameDecode> Frame;
};

HRESULT OpenFrame(TWicFrame& wic, std::span<const std::uint8_t> data)
{
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, reinterpret_cast<void**>(wic.Factory.Out()));
    if (SUCCEEDED(hr)) hr = wic.Factory->CreateStream(wic.Stream.Out());
    // WIC only reads from the buffer; its interface is not const-correct.
    if (SUCCEEDED(hr))
        hr = wic.Stream->InitializeFromMemory(const_cast<BYTE*>(data.data()), static_cast<DWORD>(data.size()));
    if (SUCCEEDED(hr)) hr = wic.Factory->CreateDecoder(GUID_ContainerFormatJpeg, nullptr, wic.Decoder.Out());
    if (SUCCEEDED(hr)) hr = wic.Decoder->Initialize(wic.Stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(hr)) hr = wic.Decoder->GetFrame(0, wic.Frame.Out());
    return hr;
}

}  // namespace

void TJPEGImage::LoadFromBytes(std::span<const std::uint8_t> data)
{
    if (data.size() > std::numeric_limits<DWORD>::max())
        throw Exception(u"The picture is too large to load.");
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
        throw Exception(u"The picture is not a valid JPEG image (no start marker).");

    TWicFrame wic;
    HRESULT hr = OpenFrame(wic, data);
    UINT width = 0, height = 0;
    WICPixelFormatGUID format{};
    if (SUCCEEDED(hr)) hr = wic.Frame->GetSize(&width, &height);
    if (SUCCEEDED(hr)) hr = wic.Frame->GetPixelFormat(&format);
    if (FAILED(hr)) throw Exception(u"The picture is not a valid JPEG image (" + HResultText(hr) + u").");

    if (IsEqualGUID(format, GUID_WICPixelFormat32bppCMYK))
        throw Exception(u"The picture is a CMYK JPEG image, which cannot be shown; "
                        u"save it with RGB colours.");
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) && !IsEqualGUID(format, GUID_WICPixelFormat8bppGray))
        throw Exception(u"The JPEG picture uses an unknown colour model and cannot be shown.");
    const long long w = width;
    const long long h = height;
    if (w > MaxDimension || h > MaxDimension || w * h > MaxPixels)
        throw Exception(u"The picture is too large to show: " + IntToStr(w) + u" x " + IntToStr(h) +
                        u" pixels (at most " + IntToStr(MaxDimension) + u" in either direction and " +
                        IntToStr(MaxPixels / (1024 * 1024)) + u" megapixels).");
    if (w < 1 || h < 1) throw Exception(u"The picture is not a valid JPEG image (it has no pixels).");

    FData.assign(data.begin(), data.end());
    FWidth = static_cast<int>(w);
    FHeight = static_cast<int>(h);
    FPixels.reset();
}

const TPixelImage& TJPEGImage::Pixels() const
{
    if (FPixels) return *FPixels;

    TPixelImage image;
    if (!FData.empty()) {
        const std::size_t count = static_cast<std::size_t>(FWidth) * static_cast<std::size_t>(FHeight);
        try {
            image.Pixels.resize(count);
        } catch (const std::bad_alloc&) {
            throw EOutOfMemory();
        }
        TWicFrame wic;
        HRESULT hr = OpenFrame(wic, FData);
        TComPtr<IWICFormatConverter> converter;
        UINT width = 0, height = 0;
        if (SUCCEEDED(hr)) hr = wic.Frame->GetSize(&width, &height);
        if (SUCCEEDED(hr) && (width != static_cast<UINT>(FWidth) || height != static_cast<UINT>(FHeight)))
            hr = WINCODEC_ERR_BADIMAGE;
        if (SUCCEEDED(hr)) hr = wic.Factory->CreateFormatConverter(converter.Out());
        // B, G, R and an alpha of 255 (a JPEG has no transparency): the rows of TPixelImage as
        // they lie in memory, written in place.
        if (SUCCEEDED(hr))
            hr = converter->Initialize(wic.Frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                       nullptr, 0.0, WICBitmapPaletteTypeCustom);
        if (SUCCEEDED(hr))
            hr = converter->CopyPixels(nullptr, static_cast<UINT>(FWidth) * 4, static_cast<UINT>(count * 4),
                                       reinterpret_cast<BYTE*>(image.Pixels.data()));
        if (FAILED(hr))
            throw Exception(u"The JPEG picture is damaged and cannot be shown (" + HResultText(hr) + u").");
        image.Width = FWidth;
        image.Height = FHeight;
    }
    FPixels = std::move(image);
    return *FPixels;
}
