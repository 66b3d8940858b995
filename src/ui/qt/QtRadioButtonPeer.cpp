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
            // A click on the checked button would uncheck Qt's widget, and a click on another
            // one unchecks the siblings in the control only: show the whole group again.
            FButton.RedrawGroup();
        });
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        // The arrow keys move to the neighbouring kind: the control decides and moves the focus.
        if (watched == Widget() && event->type() == QEvent::KeyPress) {
            bool taken = false;
            const TKeyInput key = KeyInputOf(*static_cast<QKeyEvent*>(event));
            Guarded([&] { taken = FButton.UserKey(key); });
            if (taken) return true;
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
    TRadioButton& FButton;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeChildPeer(TRadioButton& button, QWidget* parent)
{
    return std::make_unique<TRadioButtonPeer>(button, parent);
}
