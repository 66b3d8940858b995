// The peer of a form: a top-level window.

#include "ui/qt/QtPeers.h"

#include "ui/Form.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtConvert.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace {

class TFormPeer : public TQtPeer {
public:
    explicit TFormPeer(TForm& form) : TQtPeer(form), FForm(form)
    {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAutoFillBackground(true);
        SetAccessibleRole(window, QAccessible::Window);  // a frame titled by the caption
        Attach(window);
        MirrorAll();
    }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != Widget()) return false;
        switch (event->type()) {
        case QEvent::WindowActivate:
            Guarded([&] { FForm.UserActivated(); });
            return false;
        case QEvent::Close:
            // The form decides whether and how it closes; Qt must not hide the window itself.
            event->ignore();
            Guarded([&] { FForm.UserClose(); });
            return true;
        default:
            return false;
        }
    }

protected:
    void Mirror(TChange what) override
    {
        QWidget* w = Widget();
        switch (what) {
        case TChange::Bounds:
            // Width and Height of a form are its client size, and the window is designed in
            // pixels: it gets exactly that size.
            w->resize(FForm.ClientWidth(), FForm.ClientHeight());
            if (FForm.Position() == TPosition::poDesigned && FPlaced) w->move(FForm.Left(), FForm.Top());
            break;
        case TChange::Caption:
            w->setWindowTitle(ToQString(FForm.Caption()));
            break;
        case TChange::Color: {
            QPalette p = w->palette();
            p.setColor(QPalette::Window, MapColor(FForm.Color()));
            w->setPalette(p);
            break;
        }
        case TChange::Visible:
            if (!FForm.Visible()) {
                w->hide();
                break;
            }
            if (!FPlaced) Place();
            switch (FForm.WindowState()) {
            case TWindowState::wsMinimized: w->showMinimized(); break;
            case TWindowState::wsMaximized: w->showMaximized(); break;
            case TWindowState::wsNormal: w->showNormal(); break;
            }
            break;
        default:
            TQtPeer::Mirror(what);
            break;
        }
    }

private:
    // Before the window first appears: poDefaultPosOnly leaves the place to the window
    // manager.
    void Place()
    {
        FPlaced = true;
        QWidget* w = Widget();
        if (FForm.Position() == TPosition::poDesigned) {
            w->move(FForm.Left(), FForm.Top());
        } else if (FForm.Position() == TPosition::poScreenCenter) {
            if (const QScreen* screen = QGuiApplication::primaryScreen()) {
                const QRect area = screen->availableGeometry();
                w->move(area.center() - QPoint(FForm.ClientWidth() / 2, FForm.ClientHeight() / 2));
            }
        }
    }

    TForm& FForm;
    bool FPlaced = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeFormPeer(TForm& form) { return std::make_unique<TFormPeer>(form); }
