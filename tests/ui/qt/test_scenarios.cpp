// The scenario table replayed on the Linux program's real widgets: keys through the window as
// the window system delivers them, an input method's commit as Qt hands it to the focused
// widget, a text set by an assistive technology through Qt's accessibility interface, the
// wheel and clicks on the widgets under the pointer; what each step must show is read back
// from the widgets, which must show what the controls hold.
#include "QtProgram.h"
#include "QtWait.h"
#include "support/Scenario.h"
#include "support/ScenarioControls.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

struct TQtChord {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
};

// A chord of the table as the key and modifiers X11 reports: Shift+Tab comes as Backtab.
TQtChord QtChord(const std::string& chord)
{
    static const std::map<TKey, Qt::Key> keys = {
        {TKey::Backspace, Qt::Key_Backspace}, {TKey::Delete, Qt::Key_Delete}, {TKey::Insert, Qt::Key_Insert},
        {TKey::Enter, Qt::Key_Return},        {TKey::Escape, Qt::Key_Escape}, {TKey::Tab, Qt::Key_Tab},
        {TKey::Space, Qt::Key_Space},         {TKey::Left, Qt::Key_Left},     {TKey::Right, Qt::Key_Right},
        {TKey::Up, Qt::Key_Up},               {TKey::Down, Qt::Key_Down},     {TKey::Home, Qt::Key_Home},
        {TKey::End, Qt::Key_End},             {TKey::PageUp, Qt::Key_PageUp}, {TKey::PageDown, Qt::Key_PageDown},
        {TKey::F4, Qt::Key_F4},               {TKey::A, Qt::Key_A},           {TKey::C, Qt::Key_C},
        {TKey::V, Qt::Key_V},                 {TKey::X, Qt::Key_X},           {TKey::Y, Qt::Key_Y},
        {TKey::Z, Qt::Key_Z},
    };
    const TKeyInput key = ParseScenarioChord(chord);
    TQtChord out{keys.at(key.Key), Qt::NoModifier};
    if (key.Shift & ssCtrl) out.Mods |= Qt::ControlModifier;
    if (key.Shift & ssShift) out.Mods |= Qt::ShiftModifier;
    if (key.Shift & ssAlt) out.Mods |= Qt::AltModifier;
    if (key.Shift & ssMeta) out.Mods |= Qt::MetaModifier;
    if (out.Key == Qt::Key_Tab && (out.Mods & Qt::ShiftModifier)) out.Key = Qt::Key_Backtab;
    return out;
}

class TQtDriver : public TScenarioDriver {
public:
    std::string Platform() const override { return "qt"; }

    void Start() override
    {
        QGuiApplication::clipboard()->clear();
        FApp = StartProgram(FForm);
        FApp->Backend()->ShowForm(*FForm);
        if (!WaitForWindowActive(Widget(*FForm))) throw std::runtime_error("the window did not become active");
    }

    void Finish() override
    {
        // A list left open closes with its window.
        if (Combo()->view()->isVisible()) Combo()->hidePopup();
        FForm = nullptr;
        FApp.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    void Key(const std::string& chord) override
    {
        const TQtChord c = QtChord(chord);
        QTest::keyClick(KeyWindow(), c.Key, c.Mods);
    }

    // A key press for each character, with the modifiers held and the character as its text,
    // as Qt reports a key of the keyboard's layout (AltGr on Windows as Ctrl+Alt).
    void Type(const UnicodeString& text, unsigned modifiers) override
    {
        Qt::KeyboardModifiers held;
        if (modifiers & ssCtrl) held |= Qt::ControlModifier;
        if (modifiers & ssAlt) held |= Qt::AltModifier;
        if (modifiers & ssMeta) held |= Qt::MetaModifier;
        const QString q = ToQString(text);
        for (qsizetype i = 0; i < q.size(); ++i) {
            const qsizetype n = i + 1 < q.size() && q[i].isHighSurrogate() && q[i + 1].isLowSurrogate() ? 2 : 1;
            const QString ch = q.mid(i, n);
            // The key code X11 gives a character: its capital, with Shift for a capital letter.
            const QChar upper = ch[0].toUpper();
            const Qt::KeyboardModifiers mods = held | (ch[0].isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Click, KeyWindow(), static_cast<Qt::Key>(upper.unicode()), ch, mods);
            i += n - 1;
        }
    }

    // As an input method does it: the text composed first, then committed, each event to the
    // object that has the focus. A commit over part of the text names it as Qt does, from
    // the caret.
    void Commit(const UnicodeString& text, std::optional<std::pair<int, int>> over) override
    {
        const QString q = ToQString(text);
        QObject* target = QGuiApplication::focusObject();
        if (!target) throw std::runtime_error("no focus for the input method");
        QInputMethodEvent compose(q, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(q.size()), 1)});
        QCoreApplication::sendEvent(target, &compose);
        QInputMethodEvent commit;
        if (over) {
            const QLineEdit* line = Combo()->lineEdit();
            if (line->hasSelectedText()) throw std::runtime_error("a commit over text with a selection");
            commit.setCommitString(q, over->first - line->cursorPosition(), over->second);
        } else {
            commit.setCommitString(q);
        }
        if (QObject* now = QGuiApplication::focusObject()) QCoreApplication::sendEvent(now, &commit);
        QCoreApplication::processEvents();
    }

    // An assistive technology sets the size box's text through the line edit's accessible
    // interface, as the AT-SPI bridge does for a screen reader's SetTextContents.
    void Outside(const UnicodeString& text) override
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Combo()->lineEdit());
        if (!accessible) throw std::runtime_error("the size box's edit has no accessible interface");
        if (QAccessibleEditableTextInterface* editable = accessible->editableTextInterface())
            editable->replaceText(0, accessible->textInterface()->characterCount(), ToQString(text));
        else
            accessible->setText(QAccessible::Value, ToQString(text));
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }

    void Clip(const UnicodeString& text) override { QGuiApplication::clipboard()->setText(ToQString(text)); }

    // A turn over the middle of the box, 120 to a notch as Qt counts it. Qt hands the wheel to
    // the line edit under the pointer, which leaves it to the box; it is sent to the box, where
    // it ends up (Qt passes a wheel on to the parents only when the window system sent it).
    void Wheel(double notches) override
    {
        QComboBox* combo = Combo();
        const QPointF at = combo->rect().center();
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, qRound(notches * 120)), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo, &wheel);
        QCoreApplication::processEvents();
    }

    void Click(const std::string& name) override
    {
        auto* control = dynamic_cast<TControl*>(FForm->FindComponent(UnicodeString::FromUtf8(name)));
        QWidget* widget = control ? Widget(*control) : nullptr;
        if (!widget) throw std::runtime_error("no widget to click: " + name);
        QTest::mouseClick(widget, Qt::LeftButton);
    }

    void Choose(int index) override
    {
        QAbstractItemView* view = Combo()->view();
        if (!view->isVisible()) throw std::runtime_error("choose without an open list");
        // Qt ignores a release that follows the opening too closely.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex entry = view->model()->index(index, 0);
        view->scrollTo(entry);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(entry).center());
        if (!WaitFor([&] { return !view->isVisible(); })) throw std::runtime_error("the list stayed open");
    }

    // The one place where each field of the table is read from the widgets.
    TObserved Observe() override
    {
        TObserved o;
        QComboBox* combo = Combo();
        o["text"] = FromQString(combo->lineEdit()->text());
        o["index"] = UnicodeString::FromUtf8(std::to_string(combo->currentIndex()));
        const bool open = combo->view()->isVisible();
        o["list"] = ListField(open);
        if (open) o["highlight"] = UnicodeString::FromUtf8(std::to_string(combo->view()->currentIndex().row()));
        o["values"] = JoinedField({FromQString(Edit(*FForm->leditM)->text()), FromQString(Edit(*FForm->leditD)->text()),
                                   FromQString(Edit(*FForm->leditH)->text())});
        o["labels"] = JoinedField({FromQString(QtLabelOf(*FForm->leditD)->text()), FromQString(QtLabelOf(*FForm->leditH)->text())});

        QWidget* focus = QApplication::focusWidget();
        TWinControl* focused = nullptr;
        for (TWinControl* c : {static_cast<TWinControl*>(FForm->rbtnBolt), static_cast<TWinControl*>(FForm->rbtnNut),
                               static_cast<TWinControl*>(FForm->cboxTapSize), static_cast<TWinControl*>(FForm->leditM),
                               static_cast<TWinControl*>(FForm->leditD), static_cast<TWinControl*>(FForm->leditH)})
            if (focus && Widget(*c) == focus) focused = c;
        o["focus"] = focused ? focused->Name() : UnicodeString(u"none");
        const QLineEdit* line = focused == FForm->cboxTapSize ? combo->lineEdit() : qobject_cast<QLineEdit*>(focus);
        if (line && focused)
            o["sel"] = SelectionField(line->hasSelectedText() ? line->selectionStart() : line->cursorPosition(),
                                      line->hasSelectedText() ? line->selectionLength() : 0);

        o["kind"] = KindField(qobject_cast<QRadioButton*>(Widget(*FForm->rbtnBolt))->isChecked(),
                              qobject_cast<QRadioButton*>(Widget(*FForm->rbtnNut))->isChecked(),
                              !Widget(*FForm->Image1)->isHidden(), !Widget(*FForm->Image2)->isHidden());
        return o;
    }
    TObserved Controls() override { return ObserveControls(*FForm); }

private:
    static QWidget* Widget(const TControl& control)
    {
        QWidget* w = QtWidgetOf(control);
        if (!w) throw std::runtime_error("a control without its widget");
        return w;
    }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(Widget(*FForm->cboxTapSize)); }
    static QLineEdit* Edit(const TLabeledEdit& edit) { return qobject_cast<QLineEdit*>(Widget(edit)); }
    // The window the keyboard's events go to: the open list's while it is open.
    QWindow* KeyWindow() const
    {
        if (QWidget* popup = QApplication::activePopupWidget()) return popup->window()->windowHandle();
        return Widget(*FForm)->windowHandle();
    }

    std::unique_ptr<TApplication> FApp;
    TQuorvel_Form1* FForm = nullptr;
};

int gRun = 0;
std::vector<std::string> gSkipped;

class QtScenario : public ::testing::TestWithParam<TScenarioCase> {};

TEST_P(QtScenario, Replays)
{
    const TScenarioCase& c = GetParam();
    if (const auto skip = c.Skip.find("qt"); skip != c.Skip.end()) {
        gSkipped.push_back(c.Name + ": " + skip->second);
        GTEST_SKIP() << skip->second;
    }
    ++gRun;
    TQtDriver driver;
    for (const std::string& failure : RunScenario(c, driver)) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Table, QtScenario, ::testing::ValuesIn(ReadScenarios()),
                         [](const ::testing::TestParamInfo<TScenarioCase>& info) { return ScenarioTestName(info.param); });

// The count of cases this harness ran and skipped, printed once all have.
class TCount : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::printf("scenario table on qt: %d cases run, %zu skipped\n", gRun, gSkipped.size());
        for (const std::string& s : gSkipped) std::printf("  skipped %s\n", s.c_str());
    }
};
const auto* const gCount = ::testing::AddGlobalTestEnvironment(new TCount);

}  // namespace
