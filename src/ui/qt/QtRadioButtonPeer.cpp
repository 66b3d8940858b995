// The peer of a radio button. Which button is checked, and when OnClick fires, is the control's decision.

#include "ui/qt/QtPeers.h"

#include "ui/RadioButton.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtConvert.h"

#include <QKeyEvent>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

class TRadioButtonPeer : public TQtPeer {
public:
    TRadioButtonPeer(TRadioButton& button, QWidget* parent) : TQtPeer(button), FButton(button)
    {
        InstallAccessibleFactory();
        auto* radio = new QRadioButton(parent);
        // Which button is checked is the control's decision, not Qt's.
        radio->setAutoExclusive(false);
        Attach(radio);
        QObject::connect(radio, &QAbstractButton::clicked, &Hook(), [this] {
            Guarded([&] { FButton.UserClick(); });
            MirrorGroup();
        });
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Widget() && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
                int delta = 0;
                if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Up) delta = -1;
                if (key->key() == Qt::Key_Right || key->key() == Qt::Key_Down) delta = +1;
                if (delta != 0) {
                    TRadioButton* target = &FButton;
                    Guarded([&] { target = FButton.UserArrow(delta); });
                    MirrorGroup();
                    if (QWidget* w = target ? PeerWidget(*target) : nullptr) w->setFocus(Qt::OtherFocusReason);
                    return true;
                }
            }
        }
        return TQtPeer::EventFilter(watched, event);
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        auto* radio = static_cast<QRadioButton*>(Widget());
        switch (what) {
        case TChange::Caption:
            radio->setText(ToQString(FButton.Caption()));
            break;
        case TChange::Checked:
            if (radio->isChecked() != FButton.Checked()) {
                const QSignalBlocker block(radio);
                radio->setChecked(FButton.Checked());
            }
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // A click on the checked button would uncheck Qt's widget, and a click on another
    // one unchecks the siblings in the control only: show the whole group again.
    void MirrorGroup()
    {
        if (!FButton.Parent()) return;
        for (TControl* sibling : FButton.Parent()->Controls()) {
            if (!dynamic_cast<TRadioButton*>(sibling)) continue;
            if (auto* peer = dynamic_cast<TQtPeer*>(sibling->Peer())) {
                peer->Changed(TChange::Checked);
                peer->Changed(TChange::TabStop);
            }
        }
    }

    TRadioButton& FButton;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TRadioButton& button, QWidget* parent)
{
    return std::make_unique<TRadioButtonPeer>(button, parent);
}
