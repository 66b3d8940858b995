// The peer of an image: an <img> that the browser's own decoder draws. The picture's bytes
// are checked through (the entropy check) before the browser sees them, since a browser, like
// the Windows decoder, shows a damaged picture as far as it can read it without complaint. On
// a display whose scale asks for it (UseDoubleSizePicture) the double-size picture is shown,
// at the picture's own size in CSS pixels, so that its lines stay sharp.

#include "ui/web/WebPeers.h"

#include "base/Exception.h"
#include "base/NumberFormat.h"
#include "picture/JPEGEntropyCheck.h"
#include "picture/JPEGImage.h"
#include "ui/Application.h"
#include "ui/Image.h"
#include "ui/Input.h"

#include <exception>
#include <string>

namespace {

class TImagePeer : public TWebPeer {
public:
    TImagePeer(TImage& image, const TDomNode& parent) : TWebPeer(image), FImage(image)
    {
        auto img = TDomNode::Create("img", PartKey());
        img.SetAttr("draggable", "false");
        img.SetAttr("class", "neji-image");
        img.AddStyles("pointer-events: none; user-select: none");
        // The element of the page's first frame may show the picture already, from its file.
        FFirstFrameSource = !img.GetString("src").IsEmpty();
        Attach(std::move(img), parent);
        // A picture the browser cannot decode after all is reported like a damaged one. (A
        // load the element has given up for a newer source reports nothing.)
        Listen(Element(), "error", [this](const TDomEvent&) {
            if (!FShown) return;
            FImage.PictureFailed(std::make_exception_ptr(
                Exception(u"The JPEG picture is damaged and cannot be shown (the browser could not decode it).")));
            Report();
        });
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Hint:
            // A picture has no caption: its hint is what names it.
            Element().SetAttr("alt", FImage.Hint());
            break;
        case TChange::Picture:
            FShown = nullptr;
            if (!FFirstFrameSource) Element().RemoveAttr("src");
            if (FImage.Visible()) Show();
            break;
        case TChange::Visible:
            TWebPeer::Mirror(what);
            if (FImage.Visible()) Show();
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    // The picture is checked and handed to the browser when it is first shown, as the desktop
    // programs decode it when it is first drawn.
    void Show()
    {
        const bool doubleSize = UseDoubleSizePicture(DevicePixelRatio()) && FImage.Picture().DoubleSize();
        const auto graphic = FImage.Prepared(DevicePixelRatio(), [](const TGraphic& g) { CheckPicture(g); });
        Report();
        if (!graphic && FImage.Picture().Graphic()) {
            // A picture that failed is not drawn, as on the desktop; nor the first frame's file
            // in its place.
            Element().RemoveAttr("src");
            FFirstFrameSource = false;
            FShown = nullptr;
            return;
        }
        if (!graphic || graphic.get() == FShown) return;
        const auto* jpeg = dynamic_cast<const TJPEGImage*>(graphic.get());
        if (!jpeg || jpeg->Empty()) return;
        const TPicture& picture = FImage.Picture();
        FShown = graphic.get();
        Element().SetAttr("width", IntToStr(picture.Width()));
        Element().SetAttr("height", IntToStr(picture.Height()));
        // The first frame's file is this picture at single size (the build made it from these
        // bytes): it stays, and the browser need not load and decode the picture again.
        const bool shownAlready = FFirstFrameSource && !doubleSize;
        FFirstFrameSource = false;
        if (!shownAlready) ShowPictureBytes(Element(), jpeg->Bytes(), "image/jpeg");
    }

    // What the browser is given: a JPEG whose compressed data is whole (a browser, like the
    // Windows decoder, shows a damaged picture as far as it can read it without complaint).
    static void CheckPicture(const TGraphic& graphic)
    {
        const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic);
        if (!jpeg || jpeg->Empty()) return;
        TJpegHeader header;
        std::string problem;
        if (!CheckJpegFile(jpeg->Bytes(), header, problem))
            throw Exception(u"The JPEG picture is damaged and cannot be shown (" + UnicodeString::FromUtf8(problem) + u").");
    }

    // A failure of the picture, reported after the current event, as an error of the
    // program's own: a message box opened from within a redraw would interrupt it.
    void Report()
    {
        if (std::exception_ptr error = FImage.TakeFailure())
            DomLater([error] { Guarded([&] { std::rethrow_exception(error); }); });
    }

    TImage& FImage;
    const TGraphic* FShown = nullptr;  // the graphic the element has been given
    bool FFirstFrameSource = false;     // the element shows the first frame's picture file
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TImage& image, const TDomNode& parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
