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
            FFailed = false;
            Widget()->update();
            return;
        }
        TQtPeer::Mirror(what);
    }

private:
    void Paint(QPainter& painter)
    {
        const TGraphic* graphic = FImage.Picture().Graphic();
        if (!graphic) return;
        if (!FCache && !FFailed) Decode(*graphic);
        if (FCache) painter.drawImage(QPoint(0, 0), *FCache);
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
    bool FFailed = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeImagePeer(TImage& image, QWidget* parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
