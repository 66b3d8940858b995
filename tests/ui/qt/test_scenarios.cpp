// The scenario table replayed on the Linux program's real widgets: keys through the window as
// the window system delivers them, an input method's commit as Qt hands it to the focused
// widget, the wheel and clicks on the widgets under the pointer; what each step must show is
// read back from the widgets.
#include "QtProgram.h"
#include "QtWait.h"
#include "support/Scenario.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QAbstractItemView>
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

    void Type(const UnicodeString& text) override
    {
        const QString q = ToQString(text);
        for (qsizetype i = 0; i < q.size(); ++i) {
            const qsizetype n = i + 1 < q.size() && q[i].isHighSurrogate() && q[i + 1].isLowSurrogate() ? 2 : 1;
            const QString ch = q.mid(i, n);
            // The key code X11 gives a character: its capital, with Shift for a capital letter.
            const QChar upper = ch[0].toUpper();
            const Qt::KeyboardModifiers mods = ch[0].isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
            QTest::sendKeyEvent(QTest::Click, KeyWindow(), static_cast<Qt::Key>(upper.unicode()), ch, mods);
            i += n - 1;
        }
    }

    // As an input method does it: the text composed first, then committed, each event to the
    // object that has the focus.
    void Commit(const UnicodeString& text) override
    {
        const QString q = ToQString(text);
        QObject* target = QGuiApplication::focusObject();
        if (!target) throw std::runtime_error("no focus for the input method");
        QInputMethodEvent compose(q, {QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, int(q.size()), 1)});
        QCoreApplication::sendEvent(target, &compose);
        QInputMethodEvent commit;
        commit.setCommitString(q);
        if (QObject* now = QGuiApplication::focusObject()) QCoreApplication::sendEvent(now, &commit);
        QCoreApplication::processEvents();
    }

    void Clip(const UnicodeString& text) override { QGuiApplication::clipboard()->setText(ToQString(text)); }

    // One notch over the middle of the box. Qt hands the wheel to the line edit under the
    // pointer, which leaves it to the box; it is sent to the box, where it ends up (Qt passes
    // a wheel on to the parents only when the window system sent it).
    void Wheel(bool up) override
    {
        QComboBox* combo = Combo();
        const QPointF at = combo->rect().center();
        QWheelEvent wheel(at, combo->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton,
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

    TObserved Observe() override
    {
        TObserved o;
        QComboBox* combo = Combo();
        o.Text = FromQString(combo->lineEdit()->text());
        o.Index = combo->currentIndex();
        o.ListOpen = combo->view()->isVisible();
        if (*o.ListOpen) o.Highlight = combo->view()->currentIndex().row();
        o.M = FromQString(Edit(*FForm->leditM)->text());
        o.D = FromQString(Edit(*FForm->leditD)->text());
        o.H = FromQString(Edit(*FForm->leditH)->text());
        o.LabelD = FromQString(QtLabelOf(*FForm->leditD)->text());
        o.LabelH = FromQString(QtLabelOf(*FForm->leditH)->text());

        QWidget* focus = QApplication::focusWidget();
        o.Focus = "none";
        TWinControl* focused = nullptr;
        for (TWinControl* c : {static_cast<TWinControl*>(FForm->rbtnBolt), static_cast<TWinControl*>(FForm->rbtnNut),
                               static_cast<TWinControl*>(FForm->cboxTapSize), static_cast<TWinControl*>(FForm->leditM),
                               static_cast<TWinControl*>(FForm->leditD), static_cast<TWinControl*>(FForm->leditH)})
            if (focus && Widget(*c) == focus) focused = c;
        if (focused) o.Focus = focused->Name().ToUtf8();
        const QLineEdit* line = focused == FForm->cboxTapSize ? combo->lineEdit() : qobject_cast<QLineEdit*>(focus);
        if (line && focused) {
            o.SelStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            o.SelLength = line->hasSelectedText() ? line->selectionLength() : 0;
        }

        ExpectControlsAsShown(o);

        const bool boltChecked = qobject_cast<QRadioButton*>(Widget(*FForm->rbtnBolt))->isChecked();
        const bool nutChecked = qobject_cast<QRadioButton*>(Widget(*FForm->rbtnNut))->isChecked();
        const bool boltShown = !Widget(*FForm->Image1)->isHidden();
        const bool nutShown = !Widget(*FForm->Image2)->isHidden();
        o.Kind = boltChecked && boltShown && !nutChecked && !nutShown   ? "bolt"
                 : nutChecked && nutShown && !boltChecked && !boltShown ? "nut"
                                                                         : "neither";
        return o;
    }

private:
    // The widgets show what the controls hold: a peer that left its control behind would
    // pass a step that reads only the widgets, and fail a later one for no visible reason.
    void ExpectControlsAsShown(const TObserved& o) const
    {
        const TComboBox& box = *FForm->cboxTapSize;
        std::string wrong;
        if (*o.Text != box.Text()) wrong += " text";
        if (*o.Index != box.ItemIndex()) wrong += " index";
        if (*o.ListOpen != box.DroppedDown()) wrong += " list";
        if (*o.M != FForm->leditM->Text() || *o.D != FForm->leditD->Text() || *o.H != FForm->leditH->Text())
            wrong += " values";
        const TWinControl* active = FForm->ActiveControl();
        if (*o.Focus != (active ? active->Name().ToUtf8() : std::string("none")) && !*o.ListOpen) wrong += " focus";
        if (o.SelStart) {
            int start = box.SelStart(), length = box.SelLength();
            if (const auto* edit = dynamic_cast<const TLabeledEdit*>(active)) {
                start = edit->SelStart();
                length = edit->SelLength();
            }
            if (*o.SelStart != start || *o.SelLength != length) wrong += " selection";
        }
        if (!wrong.empty()) throw std::runtime_error("the widgets show another" + wrong + " than the controls hold");
    }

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
