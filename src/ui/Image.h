#pragma once
// TImage: shows a picture at its own size. It holds no window of its own; its parent draws it.

#include "ui/Control.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class TImage : public TControl {
public:
    static constexpr const char* LayoutName = "TImage";
    // TControl's properties, AutoSize and the picture, a resource of the program named by
    // Picture.Resource (with its double-size drawing "name@2x.ext" beside it, if there is one).
    static void DefineProperties(TLayoutProperties& properties);

    const TPicture& Picture() const { return FPicture; }
    // doubleSize: the same picture at twice the size, for scaled displays (see TPicture).
    void SetPicture(std::shared_ptr<const TGraphic> graphic, std::shared_ptr<const TGraphic> doubleSize = nullptr);
    // With AutoSize the control takes the picture's size.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool autoSize);

    // What a peer shows on a display of devicePixelRatio: the picture, or its double-size
    // drawing from the scale UseDoubleSizePicture says, where there is one. It is made ready
    // for the toolkit once, by prepare (which decodes it, or checks it for a toolkit that
    // decodes it itself, and throws what it finds wrong). nullptr while there is no picture,
    // and once it has failed: a picture that fails is not tried again, at any scale, until a
    // new one is set, and its failure waits for one report (TakeFailure).
    std::shared_ptr<const TGraphic> Prepared(double devicePixelRatio, const std::function<void(const TGraphic&)>& prepare);
    // The platform could not show the prepared picture after all (its own decoder failed):
    // a failure as one of prepare, unless the picture has failed already.
    void PictureFailed(std::exception_ptr error);
    // The failure that has not been reported yet, once (nullptr when there is none). The
    // peer reports it after its paint, through the dispatch guard: a message box opened
    // from within a paint would paint again beneath it.
    std::exception_ptr TakeFailure() { return std::exchange(FUnreported, nullptr); }

private:
    void ApplyAutoSize();
    TPicture FPicture;
    bool FAutoSize = false;
    const TGraphic* FReady[2] = {nullptr, nullptr};  // the picture and its double size, once prepared
    bool FFailed = false;
    std::exception_ptr FUnreported;
};

// The picture resource "name@2x.ext" beside the picture resource "name.ext" that picture was
// loaded from, if the program has one: the same drawing at twice the size, for scaled
// displays; nullptr where there is none. Throws Exception when it is no picture or not twice
// the size (it would be shown out of place).
std::shared_ptr<const TGraphic> DoubleSizePicture(const std::string& name, const TGraphic& picture);
