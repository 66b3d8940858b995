// The peer of an image: a widget that paints the decoded picture.

#include "ui/qt/QtPeers.h"

#include "ui/Image.h"
#include "ui/Input.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtConvert.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

namespace {

class TImagePeer : public TQtPeer {
public:
    TImagePeer(TImage& image, QWidget* parent) : TQtPeer(image), FImage(image)
    {
        auto* widget = new TPaintedWidget<QWidget>(parent);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        SetAccessibleRole(widget, QAccessible::Graphic);
        widget->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(widget);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Hint) {
            // A picture has no caption: its hint is what names it.
            Widget()->setAccessibleName(ToQString(FImage.Hint()));
            return;
        }
        if (what == TChange::Picture) {
            FCache.reset();
            FDrawn.reset();
            FCacheRatio = 0;
            FFailed = false;
            Widget()->update();
            return;
        }
        TQtPeer::Mirror(what);
    }

private:
    // On a display scaled enough the picture is drawn from its double-size version where
    // there is one, brought to the display's own pixel size once, so that its lines stay sharp.
    void Paint(QPainter& painter)
    {
        const TPicture& picture = FImage.Picture();
        if (!picture.Graphic()) return;
        const qreal ratio = Widget()->devicePixelRatioF();
        if (FCache && FCacheRatio != ratio) {
            FCache.reset();
            FDrawn.reset();
        }
        if (!FCache && !FFailed) {
            const bool doubleSize = UseDoubleSizePicture(ratio) && picture.DoubleSize();
            Decode(doubleSize ? picture.SharedDoubleSize() : picture.SharedGraphic());
            const QSize device(qRound(picture.Width() * ratio), qRound(picture.Height() * ratio));
            if (doubleSize && FCache && !FCache->isNull() && FCache->size() != device)
                *FCache = FCache->scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            FCacheRatio = ratio;
        }
        // Drawn into the picture's own size in logical pixels: a double-size image lands on
        // the display's pixels one to one.
        if (FCache) painter.drawImage(QRectF(0, 0, picture.Width(), picture.Height()), *FCache);
    }

    // Decodes on the first paint and keeps the result. A picture that cannot be decoded
    // stays blank and is reported once, after the paint: a message box opened from within a
    // paint event would paint recursively.
    void Decode(const std::shared_ptr<const TGraphic>& graphic)
    {
        try {
            // The image only points at the graphic's pixels, so the peer keeps the graphic.
            FCache = WrapPixels(graphic->Pixels());
            FDrawn = graphic;
        } catch (...) {
            FFailed = true;
            QTimer::singleShot(0, &Hook(), [error = std::current_exception()] {
                Guarded([&] { std::rethrow_exception(error); });
            });
        }
    }

    TImage& FImage;
    std::optional<QImage> FCache;
    std::shared_ptr<const TGraphic> FDrawn;  // the graphic whose pixels FCache shows
    qreal FCacheRatio = 0;  // the device pixel ratio FCache was made for
    bool FFailed = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TImage& image, QWidget* parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
