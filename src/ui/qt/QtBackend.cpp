#include "ui/qt/QtBackend.h"

#include "base/Exception.h"
#include "base/NumberFormat.h"
#include "base/Resources.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/LabeledEdit.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtIcon.h"
#include "ui/qt/QtPeers.h"
#include "ui/qt/QtWindowSystem.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <QAbstractNativeEventFilter>

#include <functional>
#include <utility>

namespace {

std::function<void(QMessageBox&)>& MessageBoxObserver()
{
    static std::function<void(QMessageBox&)> observer;
    return observer;
}

// The icon decodes its images from the compiled-in file whenever a window hands them to the
// window manager, and keeps none of them.
QIcon LoadProgramIcon() { return MakeExactIcon(LookupResource("MAINICON.ico")); }

// Runs an action once after the first paint of the widget it watches: queued, so that the
// frame is flushed to the screen first, or, for work that should not hold up the rest of
// that round of events, from a timer a millisecond later.
class TAfterFirstPaint : public QObject {
public:
    enum class TWhen { Queued, Later };
    TAfterFirstPaint(TWhen when, std::function<void()> action) : FWhen(when), FAction(std::move(action)) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && FAction) {
            watched->removeEventFilter(this);
            QCoreApplication::instance()->removeEventFilter(this);
            if (FWhen == TWhen::Queued)
                QMetaObject::invokeMethod(this, std::exchange(FAction, {}), Qt::QueuedConnection);
            else
                QTimer::singleShot(1, this, std::exchange(FAction, {}));
        }
        return false;
    }

private:
    TWhen FWhen;
    std::function<void()> FAction;
};

// A measurement aid for start-up time and memory (docs/performance.md): with
// NEJI_EXIT_AFTER_FIRST_FRAME=1 in the environment the program ends, with exit code 0, as
// soon as the main window has painted its first frame. The baseline program in
// bench/startup_baseline honours the same variable the same way.
bool ExitAfterFirstFrameWanted()
{
    return qEnvironmentVariable("NEJI_EXIT_AFTER_FIRST_FRAME") == QLatin1String("1");
}

class TQtBackend : public TBackend {
public:
    explicit TQtBackend(std::unique_ptr<QApplication> app) : FApp(std::move(app)) {}

    ~TQtBackend() override
    {
        if (FApp) MessageBoxObserver() = nullptr;
    }

    void ShowForm(TForm& form) override
    {
        CreatePeers(form);
        QWidget* window = QtWidgetOf(form);
        if (!window) return;
        // The icon's nine images (about half a megabyte for the window manager) are read and
        // handed over just after the window's first frame, which then appears sooner. On X11
        // the backend hands them over itself, a few rows at a time; elsewhere Qt gets an
        // icon for the window and the message boxes.
        FIconLater = std::make_unique<TAfterFirstPaint>(TAfterFirstPaint::TWhen::Later,
                                                        [this, target = QPointer<QWidget>(window)] {
            if (!target) return;
            const auto file = LookupResource("MAINICON.ico");
            if (HandIconToX11WindowManager(*target, file)) return;
            if (FIcon.isNull()) FIcon = LoadProgramIcon();
            if (FIcon.isNull()) return;
            QApplication::setWindowIcon(FIcon);  // for the message boxes as well
            target->setWindowIcon(FIcon);
        });
        window->installEventFilter(FIconLater.get());
        // Another client may destroy the window (xdotool windowclose, a broken window
        // manager): the program then ends as if the window had been closed, instead of
        // running on without one.
        FDestroyWatch = WatchForeignDestruction(*window, [&form] {
            Guarded([&] {
                form.UserClose();
                // There is no window left to go on with, whatever the form's handler decided.
                if (Application && !Application->Terminated()) Application->Terminate();
            });
        });
        if (FApp && !FFirstFrameExit && ExitAfterFirstFrameWanted()) {
            // The first frame is the whole window (the form counts as activated when it
            // shows), whether or not the desktop activates it.
            FFirstFrameExit =
                std::make_unique<TAfterFirstPaint>(TAfterFirstPaint::TWhen::Queued, [] { QCoreApplication::exit(0); });
            // Watches every widget: the first to paint may be any of them.
            QCoreApplication::instance()->installEventFilter(FFirstFrameExit.get());
        }
        if (form.Visible())
            form.Changed(TChange::Visible);
        else
            form.SetVisible(true);
        form.SelectFirst();
        window->raise();
        window->activateWindow();
    }

    void Run() override
    {
        if (FQuitRequested) return;
        FRunning = true;
        QApplication::exec();
        FRunning = false;
        FDestroyWatch.reset();
        // The windows go once the loop has ended; hidden first, their widgets are released
        // without the repainting and focus hand-over each one would otherwise cause.
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
    }

    void Quit() override
    {
        FQuitRequested = true;
        // Outside exec() an exit request would linger and end the next modal loop at once.
        if (FRunning) QCoreApplication::exit(0);
    }

    void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) override
    {
        // The box is a child of the active window while it is open; should that window go
        // away meanwhile, it takes the box along, so the box is held by a guarded pointer.
        const QPointer<QWidget> owner = QApplication::activeWindow();
        QPointer<QMessageBox> box = new QMessageBox(owner);
        struct TDeleteBox {
            QPointer<QMessageBox>& box;
            ~TDeleteBox() { delete box.data(); }
        } deleteBox{box};
        box->setIcon(kind == TMessageKind::Error ? QMessageBox::Critical : QMessageBox::Information);
        box->setWindowTitle(ToQString(title));
        box->setTextFormat(Qt::PlainText);
        box->setText(ToQString(text));
        box->setStandardButtons(QMessageBox::Ok);
        box->setDefaultButton(QMessageBox::Ok);
        // On X11 the box's window gets the icon before it is mapped; elsewhere it has the
        // application's.
        HandIconToX11WindowManager(*box, LookupResource("MAINICON.ico"));
        if (const auto& observer = MessageBoxObserver()) {
            try {
                observer(*box);
            } catch (...) {
            }
        }
        if (box) box->exec();
        // The window the box belonged to is active again, as it was before the box; not
        // every window manager (or Qt window-system plugin) hands the activation back by itself.
        if (owner) owner->activateWindow();
    }

    TTextSize MeasureText(const TFont& font, const UnicodeString& text) const override
    {
        return MeasureTextWithQt(font, text);
    }

    // QApplication has put the user's locale in force (LC_ALL from the environment), and
    // Qt's own number formatting follows the same variables.
    UnicodeString DecimalSeparator() const override { return DecimalSeparatorFromLocale(); }

    // The desktop's input: Qt's own list, a wheel that steps, the clipboard read on demand,
    // a Tab walk that wraps around.
    TInputTraits InputTraits() const override { return {}; }
    UnicodeString ClipboardText() const override
    {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? FromQString(clipboard->text()) : UnicodeString();
    }
    void SetClipboardText(const UnicodeString& text) override
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(ToQString(text));
    }

private:
    std::unique_ptr<QApplication> FApp;  // only in the backend that created it
    std::unique_ptr<TAfterFirstPaint> FFirstFrameExit;
    std::unique_ptr<TAfterFirstPaint> FIconLater;
    std::unique_ptr<QAbstractNativeEventFilter> FDestroyWatch;
    QIcon FIcon;
    bool FRunning = false;
    bool FQuitRequested = false;
};

}  // namespace

std::unique_ptr<TBackend> CreateQtBackend(int& argc, char** argv)
{
    if (QCoreApplication::instance()) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw Exception(u"The process already runs a Qt application without windows.");
        return std::make_unique<TQtBackend>(nullptr);
    }
    // Qt would abort the process from inside QApplication's constructor when its
    // window-system plugin cannot start; the plugin is chosen here instead, from what answers.
    ChooseWindowSystem();
    // Qt's accessibility bridge asks libdbus for the session bus, which without one would
    // start a bus daemon that outlives the program and write to HOME.
    KeepSessionBusFromAutolaunching();
    // On a scaled desktop Qt scales the whole window by the desktop's factor, as it rounds
    // it: the layout's pixels are logical pixels, and every control, font, gap and drawing
    // keeps its proportions.
    auto app = StartQtApplication(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("neji-kikaku"));
    QApplication::setStyle(QStringLiteral("Fusion"));
    AdoptDesktopPalette();
    // Only the main form's closing ends the program, and the form decides that.
    QApplication::setQuitOnLastWindowClosed(false);
    WarnWithoutJapaneseFont();
    return std::make_unique<TQtBackend>(std::move(app));
}

void SetQtMessageBoxObserver(std::function<void(QMessageBox&)> observer)
{
    MessageBoxObserver() = std::move(observer);
}
