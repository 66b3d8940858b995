// The peer of a panel: a frame that draws its bevel and caption.

#include "ui/qt/QtPeers.h"

#include "ui/Panel.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtConvert.h"

#include <QFrame>
#include <QPainter>

namespace {

// Draws one bevel ring of width lines inside rect and shrinks rect by the lines drawn. A second
// call therefore draws inside the first, and the caption goes inside both. bvSpace only shrinks
// rect, and bvNone does neither.
void DrawBevel(QPainter& painter, QRect& rect, TBevelCut cut, int width)
{
    if (cut == TBevelCut::bvNone) return;
    if (cut == TBevelCut::bvSpace) {
        rect.adjust(width, width, -width, -width);
        return;
    }
    const QColor light = MapColor(clBtnHighlight);
    const QColor shadow = MapColor(clBtnShadow);
    // A raised bevel is light on top and left and shadow at bottom and right; any other cut swaps
    // the two.
    const QColor& topLeft = cut == TBevelCut::bvRaised ? light : shadow;
    const QColor& bottomRight = cut == TBevelCut::bvRaised ? shadow : light;
    // Each pass draws one ring and steps in a pixel, stopping early once rect has collapsed. For
    // example, width 2 on a 100 by 50 rect draws two rings and leaves 96 by 46.
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

class TPanelPeer : public TQtPeer {
public:
    TPanelPeer(TPanel& panel, QWidget* parent) : TQtPeer(panel), FPanel(panel)
    {
        auto* frame = new TPaintedWidget<QFrame>(parent);
        frame->setFrameStyle(QFrame::NoFrame);
        // The background is filled in the palette's Window colour, which Mirror sets from the
        // panel's Color, beneath whatever Paint draws.
        frame->setAutoFillBackground(true);
        SetAccessibleRole(frame, QAccessible::Pane);
        frame->OnPaint = [this](QPainter& painter) { Paint(painter); };
        Attach(frame);
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Color: {
            QPalette p = Widget()->palette();
            p.setColor(QPalette::Window, MapColor(FPanel.Color()));
            Widget()->setPalette(p);
            break;
        }
        // The caption is only painted and never stored in the widget, so a change needs just a
        // repaint.
        case TChange::Caption:
            Widget()->update();
            break;
        case TChange::Bounds:
            TQtPeer::Mirror(what);
            Widget()->update();  // the bevel settings report themselves as Bounds
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    void Paint(QPainter& painter)
    {
        QRect rect = Widget()->rect();
        DrawBevel(painter, rect, FPanel.BevelOuter(), FPanel.BevelWidth());
        DrawBevel(painter, rect, FPanel.BevelInner(), FPanel.BevelWidth());
        if (!FPanel.Caption().IsEmpty()) {
            painter.setPen(MapColor(FPanel.Font().Color));
            painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, ToQString(FPanel.Caption()));
        }
    }

    TPanel& FPanel;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TPanel& panel, QWidget* parent)
{
    return std::make_unique<TPanelPeer>(panel, parent);
}
