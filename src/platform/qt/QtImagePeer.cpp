// The peer of an image: a widget that paints the decoded picture.

#include "platform/qt/QtPeers.h"

#include "platform/Image.h"

#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

class TImagePeer : public TQtPeer {
public:
    TImagePeer(TImage& image, QWidget* parent) : TQtPeer(image), FImage(image)
    {
        auto* widget = new TPaintedWidget<QWidget>(parent);
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(widget);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Picture) {
            FCache.reset();
            FCacheRatio = 0;
            FFailed = false;
            Widget()->update();
            return;
        }
        TQtPeer::Mirror(what);
    }

private:
    // On a scaled display the picture is drawn from its double-size version where there is
    // one, brought to the display's own pixel size once, so that its lines stay sharp.
    void Paint(QPainter& painter)
    {
        const TPicture& picture = FImage.Picture();
        if (!picture.Graphic()) return;
        const qreal ratio = Widget()->devicePixelRatioF();
        if (FCache && FCacheRatio != ratio) FCache.reset();
        if (!FCache && !FFailed) {
            const bool doubleSize = ratio > 1 && picture.DoubleSize();
            Decode(doubleSize ? *picture.DoubleSize() : *picture.Graphic());
            if (doubleSize && FCache && !FCache->isNull()) {
                const QSize device(qRound(picture.Width() * ratio), qRound(picture.Height() * ratio));
                if (FCache->size() != device)
                    *FCache = FCache->scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
                FCache->setDevicePixelRatio(ratio);
            }
            FCacheRatio = ratio;
        }
        if (FCache) painter.drawImage(QPointF(0, 0), *FCache);
    }

    // Decodes on the first paint and keeps the result. A picture that cannot be decoded
    // stays blank and is reported once, after the paint: a message box opened from within a
    // paint event would paint recursively.
    void Decode(const TGraphic& graphic)
    {
        try {
            const TRgbImage& rgb = graphic.Pixels();
            const size_t need = size_t(std::max(rgb.Width, 0)) * size_t(std::max(rgb.Height, 0)) * 3;
            if (rgb.Width <= 0 || rgb.Height <= 0 || rgb.Pixels.size() < need) {
                FCache = QImage();
                return;
            }
            const QImage view(rgb.Pixels.data(), rgb.Width, rgb.Height, rgb.Width * 3, QImage::Format_RGB888);
            FCache = view.convertToFormat(QImage::Format_RGB32);
        } catch (...) {
            FFailed = true;
            QTimer::singleShot(0, &Hook(), [error = std::current_exception()] {
                Guarded([&] { std::rethrow_exception(error); });
            });
        }
    }

    TImage& FImage;
    std::optional<QImage> FCache;
    qreal FCacheRatio = 0;  // the device pixel ratio FCache was made for
    bool FFailed = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeImagePeer(TImage& image, QWidget* parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
