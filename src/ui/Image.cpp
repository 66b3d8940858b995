/*
 * Holds a control's picture and its optional double-size drawing, and hands a peer the drawing its
 * display scale needs, prepared. SetPicture clears the prepared slots and the failure latch.
 * Prepared runs prepare at most once per drawing and slot, and the first failure stops every later
 * attempt until the next SetPicture. The Picture.Resource property loads a picture resource and
 * its @2x neighbour.
 */
#include "ui/Image.h"

#include "base/Exception.h"
#include "base/Resources.h"
#include "picture/JPEGImage.h"
#include "ui/Input.h"
#include "ui/LayoutClass.h"

#include <string>

void TImage::SetPicture(std::shared_ptr<const TGraphic> graphic, std::shared_ptr<const TGraphic> doubleSize)
{
    FPicture.SetGraphic(std::move(graphic), std::move(doubleSize));
    // Cleared so that the graphics set now are prepared afresh, even one that is set again.
    FReady[0] = FReady[1] = nullptr;
    FFailed = false;
    FUnreported = nullptr;
    ApplyAutoSize();
    Changed(TChange::Picture);
}

std::shared_ptr<const TGraphic> TImage::Prepared(double devicePixelRatio,
                                                 const std::function<void(const TGraphic&)>& prepare)
{
    // Slot 1 is used only when the picture has a double-size drawing and the scale wants it. At
    // 1.5 with such a drawing this gives slot 1; at 1.0 it gives slot 0.
    const bool doubleSize = FPicture.DoubleSize() && UseDoubleSizePicture(devicePixelRatio);
    const std::shared_ptr<const TGraphic>& graphic = doubleSize ? FPicture.SharedDoubleSize() : FPicture.SharedGraphic();
    if (!graphic || FFailed) return nullptr;
    const TGraphic*& ready = FReady[doubleSize ? 1 : 0];
    if (ready != graphic.get()) {
        try {
            prepare(*graphic);
        } catch (...) {
            PictureFailed(std::current_exception());
            return nullptr;
        }
        // Recorded only after prepare returned. A throw leaves the slot unset, and FFailed blocks
        // a retry.
        ready = graphic.get();
    }
    return graphic;
}

void TImage::PictureFailed(std::exception_ptr error)
{
    // Only the first failure is kept for the report; later ones are dropped.
    if (FFailed) return;
    FFailed = true;
    FUnreported = std::move(error);
}

void TImage::SetAutoSize(bool autoSize)
{
    FAutoSize = autoSize;
    ApplyAutoSize();
}

void TImage::ApplyAutoSize()
{
    if (FAutoSize && FPicture.Graphic()) SetBounds(Left(), Top(), FPicture.Width(), FPicture.Height());
}

std::shared_ptr<const TGraphic> DoubleSizePicture(const std::string& name, const TGraphic& picture)
{
    const size_t dot = name.rfind('.');
    const std::string doubleName = dot == std::string::npos ? name + "@2x" : name.substr(0, dot) + "@2x" + name.substr(dot);
    const auto bytes = LookupResource(doubleName);
    if (bytes.empty()) return nullptr;
    auto doubleSize = std::make_shared<TJPEGImage>();
    doubleSize->LoadFromLastingBytes(bytes);
    // Both sides must be exactly doubled: a 100×40 picture needs a 200×80 drawing.
    if (doubleSize->Width() != 2 * picture.Width() || doubleSize->Height() != 2 * picture.Height())
        throw Exception(UnicodeString::FromUtf8(doubleName + " is not twice the size of the picture"));
    return doubleSize;
}

void TImage::DefineProperties(TLayoutProperties& p)
{
    TControl::DefineProperties(p);
    p.Add<TImage>("AutoSize", [](TImage& c, const TLayoutValue& v) { c.SetAutoSize(v.AsBool()); });
    p.Add<TImage>("Picture.Resource", [](TImage& c, const TLayoutValue& v) {
        const std::string name = v.AsString().ToUtf8();
        auto picture = std::make_shared<TJPEGImage>();
        picture->LoadFromLastingBytes(ResourceOrThrow(name));  // compiled in: read where they are
        std::shared_ptr<const TGraphic> doubleSize;
        try {
            // Only the double-size lookup is converted here; a failure loading the single picture
            // above leaves as it was thrown.
            doubleSize = DoubleSizePicture(name, *picture);
        } catch (const Exception& e) {
            throw TBadValue{e.Message().ToUtf8()};  // a load error, with the layout's line
        }
        c.SetPicture(std::move(picture), std::move(doubleSize));
    });
}
