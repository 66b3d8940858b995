// The peer of a form: a top-level window.

#include "ui/qt/QtPeers.h"

#include "ui/Form.h"
#include "ui/WindowFit.h"
#include "ui/qt/QtAccessible.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtWindowSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// The window holds the layout in a widget of its own, the layout's area, which everything the
// form holds is placed on. The area is the layout's size; in a larger window (maximised, or
// made larger by the user) it stands in the middle, so that the fixed layout neither
// stretches nor sits in a corner of an empty window. The window cannot be made smaller than
// the layout.
class TFormPeer : public TQtPeer {
public:
    explicit TFormPeer(TForm& form) : TQtPeer(form), FForm(form)
    {
        auto* window = new QWidget(nullptr, Qt::Window);
        window->setAutoFillBackground(true);
        SetAccessibleRole(window, QAccessible::Window);  // a frame titled by the caption
        FArea = new QWidget(window);
        Attach(window);
        MirrorAll();
    }

    QWidget* Container() const override { return FArea ? FArea.data() : Widget(); }

    bool EventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != Widget()) return false;
        switch (event->type()) {
        case QEvent::Show:
            // The window shows complete from its first frame (the drawing, the captions and
            // values its activation fills in) also where the desktop does not make a new
            // window the active one: the form counts as activated when it first shows. A
            // later activation finds it so and does it no second time.
            Guarded([&] { FForm.UserActivated(); });
            return false;
        case QEvent::WindowActivate:
            Guarded([&] { FForm.UserActivated(); });
            return false;
        case QEvent::Resize:
            PlaceLayoutArea();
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
            // pixels: it gets exactly that size, and no less.
            w->setMinimumSize(std::max(0, FForm.ClientWidth()), std::max(0, FForm.ClientHeight()));
            w->resize(FForm.ClientWidth(), FForm.ClientHeight());
            if (FForm.Position() == TPosition::poDesigned && FPlaced) w->move(FForm.Left(), FForm.Top());
            PlaceLayoutArea();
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
    void PlaceLayoutArea()
    {
        if (!FArea) return;
        const TPixelSize layout{std::max(0, FForm.ClientWidth()), std::max(0, FForm.ClientHeight())};
        const TPixelSize at = LayoutOrigin({Widget()->width(), Widget()->height()}, layout);
        FArea->setGeometry(at.Width, at.Height, layout.Width, layout.Height);
    }

    // Before the window first appears: the screens' scales are made to fit the window (see
    // FitScreensToWindow); poDefaultPosOnly leaves the place to the window manager.
    void Place()
    {
        FPlaced = true;
        FitScreensToWindow(QSize(std::max(0, FForm.ClientWidth()), std::max(0, FForm.ClientHeight())));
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
    QPointer<QWidget> FArea;  // the layout's area, a child of the window
    bool FPlaced = false;
};

}  // namespace

std::unique_ptr<TQtPeer> MakeFormPeer(TForm& form) { return std::make_unique<TFormPeer>(form); }
