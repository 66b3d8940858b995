// The peer of an image: a widget that paints the decoded picture.

#include "ui/qt/QtPeers.h"

#include "ui/Image.h"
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
        const qreal ratio = Widget()->devicePixelRatioF();
        const auto graphic = FImage.Prepared(ratio, [](const TGraphic& g) { g.Pixels(); });
        if (const std::exception_ptr error = FImage.TakeFailure()) {
            // Reported after the paint: a message box opened from within a paint event would
            // paint recursively.
            QTimer::singleShot(0, &Hook(), [error] { Guarded([&] { std::rethrow_exception(error); }); });
        }
        if (!graphic) return;
        if (FDrawn != graphic || FCacheRatio != ratio) {
            // The image only points at the graphic's pixels, so the peer keeps the graphic.
            FCache = WrapPixels(graphic->Pixels());
            FDrawn = graphic;
            FCacheRatio = ratio;
            const TPicture& picture = FImage.Picture();
            const QSize device(qRound(picture.Width() * ratio), qRound(picture.Height() * ratio));
            if (graphic.get() == picture.DoubleSize() && !FCache->isNull() && FCache->size() != device)
                *FCache = FCache->scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // Drawn into the picture's own size in logical pixels: a double-size image lands on
        // the display's pixels one to one.
        const TPicture& picture = FImage.Picture();
        painter.drawImage(QRectF(0, 0, picture.Width(), picture.Height()), *FCache);
    }

    TImage& FImage;
    std::optional<QImage> FCache;
    std::shared_ptr<const TGraphic> FDrawn;  // the graphic whose pixels FCache shows
    qreal FCacheRatio = 0;  // the device pixel ratio FCache was made for
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TImage& image, QWidget* parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
