// The peer of an image: a widget that paints the decoded picture.

#include "platform/qt/QtPeers.h"

#include "platform/Image.h"
#include "platform/qt/QtConvert.h"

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
        widget->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(widget);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Picture) {
            FCache.reset();
            FDrawn.reset();
            FFailed = false;
            Widget()->update();
            return;
        }
        TQtPeer::Mirror(what);
    }

private:
    void Paint(QPainter& painter)
    {
        const std::shared_ptr<const TGraphic>& graphic = FImage.Picture().SharedGraphic();
        if (!graphic) return;
        if (!FCache && !FFailed) Decode(graphic);
        if (FCache) painter.drawImage(QPoint(0, 0), *FCache);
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
    bool FFailed = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeImagePeer(TImage& image, QWidget* parent)
{
    return std::make_unique<TImagePeer>(image, parent);
}
