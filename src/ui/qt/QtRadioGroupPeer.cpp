// The peer of a radio group: the captioned frame.

#include "ui/qt/QtPeers.h"

#include "ui/RadioGroup.h"
#include "ui/qt/QtConvert.h"

#include <QGroupBox>
#include <QPainter>

namespace {

// The classic captioned frame: an etched line with the caption standing on its top edge.
// (Qt's own styles draw the caption above a filled frame, which takes more room than the
// layout gives the buttons inside.)
class TGroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(MapColor(clBtnShadow));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.setPen(MapColor(clBtnHighlight));
        painter.drawRect(frame.adjusted(1, 1, 0, 0));
        if (title().isEmpty()) return;
        const QRect text(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(text, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, title());
    }
};

class TRadioGroupPeer : public TQtPeer {
public:
    TRadioGroupPeer(TRadioGroup& group, QWidget* parent) : TQtPeer(group)
    {
        auto* box = new TGroupFrame(parent);
        box->setFocusPolicy(Qt::NoFocus);
        Attach(box);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        if (what == TChange::Caption)
            static_cast<QGroupBox*>(Widget())->setTitle(ToQString(Control().Caption()));
        else
            TQtPeer::Mirror(what);
    }
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TRadioGroup& group, QWidget* parent)
{
    return std::make_unique<TRadioGroupPeer>(group, parent);
}
