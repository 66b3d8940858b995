// The common part of the Qt peers.

#include "ui/qt/QtPeers.h"

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/qt/QtConvert.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

// Exceptions from a peer's filter are dropped, and the event is passed on to Qt as if it had not
// been filtered.
bool TPeerHook::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return FPeer.EventFilter(watched, event);
    } catch (...) {
        return false;
    }
}

TQtPeer::TQtPeer(TControl& control) : FControl(control), FHook(std::make_unique<TPeerHook>(*this)) {}

// The hook goes first, ending its signals and its filter before the widget's destruction could
// call into a half-destroyed peer. FWidget is null if Qt already deleted the widget with its
// parent.
TQtPeer::~TQtPeer()
{
    FHook.reset();
    delete FWidget.data();
}

void TQtPeer::Attach(QWidget* widget)
{
    FWidget = widget;
    widget->installEventFilter(FHook.get());
}

void TQtPeer::Changed(TChange what)
{
    // Changes that arrive before Attach, or after Qt deleted the widget, are ignored.
    if (FWidget) Mirror(what);
}

void TQtPeer::MirrorAll()
{
    for (TChange what : kMirrorOrder) Changed(what);
}

void TQtPeer::Mirror(TChange what)
{
    QWidget* w = FWidget;
    switch (what) {
    case TChange::Bounds:
        w->setGeometry(FControl.Left(), FControl.Top(), FControl.Width(), FControl.Height());
        break;
    case TChange::Visible:
        w->setVisible(FControl.Visible());
        break;
    case TChange::Font: {
        w->setFont(MapFont(FControl.Font()));
        QPalette p = w->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            p.setColor(role, MapTextColor(FControl.Font().Color, role));
        w->setPalette(p);
        break;
    }
    case TChange::TabStop:
        if (Focusable()) {
            const auto* win = dynamic_cast<const TWinControl*>(&FControl);
            // Without TabStop the widget still takes the focus by click, and only Tab skips it.
            // Kinds that are not focusable keep their policy.
            w->setFocusPolicy(win && win->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
        }
        break;
    case TChange::Focus:
        // Only an unfocused widget is asked for the focus. Its FocusIn then reaches EventFilter
        // with OtherFocusReason, which tells the form.
        if (Focusable() && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
        break;
    case TChange::Hint:
        w->setAccessibleDescription(ToQString(FControl.Hint()));
        break;
    default:
        break;
    }
}

bool TQtPeer::EventFilter(QObject* watched, QEvent* event)
{
    // A key no control took goes to the form (Tab walks it); Qt's own focus chain is not used.
    if (watched == FWidget && event->type() == QEvent::KeyPress && Focusable()) {
        if (auto* win = dynamic_cast<TWinControl*>(&FControl)) {
            bool taken = false;
            const TKeyInput key = KeyInputOf(*static_cast<QKeyEvent*>(event));
            if (TForm* form = ParentForm(*win)) Guarded([&] { taken = form->UserKey(key); });
            // A key the form took is consumed; otherwise the widget handles it as usual.
            if (taken) return true;
        }
    }
    if (watched == FWidget && event->type() == QEvent::FocusIn && Focusable()) {
        if (auto* win = dynamic_cast<TWinControl*>(&FControl)) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            // Tab and Backtab both count as Tab, and every other reason counts as Other. The
            // FocusIn event itself is never consumed.
            const TFocusReason reason = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                                            ? TFocusReason::Tab
                                            : TFocusReason::Other;
            if (TForm* form = ParentForm(*win)) Guarded([&] { form->UserFocusChanged(win, reason); });
        }
    }
    return false;
}

QWidget* QtWidgetOf(const TControl& control)
{
    // Gives nullptr both for a control with no peer and for one whose peer is not a Qt peer.
    const auto* peer = dynamic_cast<const TQtPeer*>(control.Peer());
    return peer ? peer->Widget() : nullptr;
}
