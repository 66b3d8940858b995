// The common part of the Qt peers, and the factory that gives each control its peer.

#include "ui/qt/QtPeers.h"

#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/PeerKinds.h"
#include "ui/qt/QtConvert.h"

#include <QEvent>
#include <QFocusEvent>

#include <cstdio>
#include <exception>
#include <vector>

bool TPeerHook::eventFilter(QObject* watched, QEvent* event)
{
    try {
        return FPeer.EventFilter(watched, event);
    } catch (...) {
        return false;
    }
}

TQtPeer::TQtPeer(TControl& control) : FControl(control), FHook(std::make_unique<TPeerHook>(*this)) {}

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
            w->setFocusPolicy(win && win->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
        }
        break;
    case TChange::Focus:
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
    if (watched == FWidget && event->type() == QEvent::FocusIn && Focusable()) {
        if (auto* win = dynamic_cast<TWinControl*>(&FControl)) {
            const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
            const TFocusReason reason = why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                                            ? TFocusReason::Tab
                                            : TFocusReason::Other;
            if (TForm* form = ParentForm(*win)) Guarded([&] { form->UserFocusChanged(win, reason); });
        }
    }
    return false;
}

QWidget* PeerWidget(const TControl& control)
{
    const auto* peer = dynamic_cast<const TQtPeer*>(control.Peer());
    return peer ? peer->Widget() : nullptr;
}

namespace {

QWidget* ContainerOf(const TControl* control)
{
    const auto* peer = control ? dynamic_cast<const TQtPeer*>(control->Peer()) : nullptr;
    return peer ? peer->Container() : nullptr;
}

std::unique_ptr<TQtPeer> MakePeer(TControl& control)
{
    if (auto* form = dynamic_cast<TForm*>(&control)) return MakeFormPeer(*form);
    QWidget* parent = ContainerOf(control.Parent());
    if (!parent) return nullptr;  // a control on no shown form
    return WithPeerKind(control, [parent](auto& c) { return MakeChildPeer(c, parent); });
}

void CreatePeersOf(TControl& control)
{
    if (!control.Peer()) {
        if (auto peer = MakePeer(control)) control.SetPeer(std::move(peer));
    }
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->Controls()) CreatePeersOf(*child);
}

void CollectTabChain(const TWinControl& parent, std::vector<QWidget*>& chain)
{
    for (TWinControl* w : parent.TabList()) {
        if (QWidget* widget = PeerWidget(*w); widget && widget->focusPolicy() != Qt::NoFocus)
            chain.push_back(widget);
        CollectTabChain(*w, chain);
    }
}

}  // namespace

void CreatePeers(TForm& form) { CreatePeersOf(form); }

void ApplyTabOrder(TForm& form)
{
    std::vector<QWidget*> chain;
    CollectTabChain(form, chain);
    for (size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}
