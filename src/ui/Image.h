#pragma once
// TImage: shows a picture at its own size. It holds no window of its own; its parent draws it.

#include "ui/Control.h"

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

private:
    void ApplyAutoSize();
    TPicture FPicture;
    bool FAutoSize = false;
};
