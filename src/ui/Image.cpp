#include "ui/Image.h"

void TImage::SetPicture(std::shared_ptr<const TGraphic> graphic, std::shared_ptr<const TGraphic> doubleSize)
{
    FPicture.SetGraphic(std::move(graphic), std::move(doubleSize));
    ApplyAutoSize();
    Changed(TChange::Picture);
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
