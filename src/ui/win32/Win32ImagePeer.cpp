// The peer of an image: a child window that paints the decoded picture straight from the
// graphic's 32-bit rows, which are a top-down DIB as they stand. On a scaled screen it paints
// the picture's double-size drawing where it has one and the scale asks for it; a picture
// whose pixels do not match the scaled size is stretched with halftoning.

#include "ui/win32/Win32Peers.h"

#include "ui/Image.h"
#include "ui/win32/Win32Accessible.h"
#include "ui/win32/Win32Convert.h"

#include <oleacc.h>

#include <exception>
#include <utility>
#include <memory>

namespace {

// Posted to the image's window when its picture could not be decoded.
constexpr UINT kReportDecodeError = WM_APP + 1;

class TImagePeer : public TWin32Peer {
public:
    TImagePeer(TImage& image, HWND parent) : TWin32Peer(image), FImage(image)
    {
        Attach(CreateOwnWindow(*this, TWindowKind::Child, WS_CHILD, 0, parent));
        MirrorAll();
    }

    const TGraphic* Drawn() const { return FDrawn.get(); }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (window != Window()) return false;
        switch (message) {
        case WM_NCHITTEST:
            // Clicks go to what lies below, as they do to a picture painted by its parent.
            result = HTTRANSPARENT;
            return true;
        case WM_ERASEBKGND:
            result = 1;  // the picture covers the window; a missing one leaves the parent's ground
            return true;
        case WM_GETOBJECT:
            // To a screen reader a picture named by its hint.
            return AnswerGetObject(window, wParam, lParam, FImage.Hint(), ROLE_SYSTEM_GRAPHIC, result);
        case WM_PAINT:
            PaintWindow(window, [this](HDC dc) { Paint(dc); });
            result = 0;
            return true;
        case kReportDecodeError:
            if (FError) Guarded([error = std::exchange(FError, nullptr)] { std::rethrow_exception(error); });
            result = 0;
            return true;
        default:
            return TWin32Peer::Message(window, message, wParam, lParam, result);
        }
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Hint) {
            // A picture has no caption: its hint is also the window's text, which tools
            // that read window texts show.
            SetWindowTextIfDifferent(Window(), FImage.Hint());
            return;
        }
        if (what == TChange::Picture) {
            FDrawn.reset();
            Invalidate(Window());
            return;
        }
        TWin32Peer::Mirror(what);
    }

private:
    void Paint(HDC dc)
    {
        const int dpi = Dpi();
        // The picture for the form's DPI, decoded the first time it is drawn and kept.
        FDrawn = FImage.Prepared(static_cast<double>(dpi) / kLayoutDpi, [](const TGraphic& g) { g.Pixels(); });
        if (std::exception_ptr error = FImage.TakeFailure()) {
            // Reported outside the paint: a message box opened from within WM_PAINT would leave
            // the window unpainted and paint again underneath the box, without end.
            FError = std::move(error);
            PostMessageW(Window(), kReportDecodeError, 0, 0);
        }
        if (!FDrawn) return;
        const TPixelImage& pixels = FDrawn->Pixels();
        if (pixels.Width <= 0 || pixels.Height <= 0 ||
            pixels.Pixels.size() < static_cast<size_t>(pixels.Width) * static_cast<size_t>(pixels.Height))
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = pixels.Width;
        info.bmiHeader.biHeight = -pixels.Height;  // top-down rows
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // The whole picture, at the picture's own size scaled; the paint's clipping keeps
        // what lies outside the damaged part.
        const int width = Scaled(FImage.Picture().Width(), dpi), height = Scaled(FImage.Picture().Height(), dpi);
        if (width == pixels.Width && height == pixels.Height) {
            SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(pixels.Width), static_cast<DWORD>(pixels.Height), 0, 0, 0,
                              static_cast<UINT>(pixels.Height), pixels.Pixels.data(), &info, DIB_RGB_COLORS);
            return;
        }
        // HALFTONE averages the source pixels; it needs the brush origin set after it.
        const int oldMode = SetStretchBltMode(dc, HALFTONE);
        POINT oldOrigin{};
        SetBrushOrgEx(dc, 0, 0, &oldOrigin);
        StretchDIBits(dc, 0, 0, width, height, 0, 0, pixels.Width, pixels.Height, pixels.Pixels.data(), &info,
                      DIB_RGB_COLORS, SRCCOPY);
        SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
        SetStretchBltMode(dc, oldMode);
    }

    TImage& FImage;
    std::shared_ptr<const TGraphic> FDrawn;  // the graphic whose pixels are painted
    std::exception_ptr FError;               // a failure waiting for its report
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TImage& image, HWND parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}

const TGraphic* PeerDrawnGraphic(const TImage& image)
{
    const auto* peer = dynamic_cast<const TImagePeer*>(image.Peer());
    return peer ? peer->Drawn() : nullptr;
}
