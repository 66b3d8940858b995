// The main window behind real Qt widgets, driven by real key and mouse events.
#include "QtProgram.h"
#include "QtWait.h"
#include "base/Resources.h"
#include "base/NumberFormat.h"
#include "forms/Quorvel_.h"
#include "picture/JPEGImage.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"
#include "ui/qt/QtConvert.h"
#include "ui/qt/QtIcon.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <xcb/xcb.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

// The images of a window's _NET_WM_ICON as the X server holds it; none off X11.
std::vector<QImage> X11Icon(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return {};
    static constexpr char name[] = "_NET_WM_ICON";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom) return {};
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, xcb_window_t(window.winId()), atom->atom, XCB_ATOM_CARDINAL, 0, 1u << 22), nullptr);
    std::free(atom);
    if (!reply) return {};
    std::vector<QImage> images;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const size_t count = reply->format == 32 ? size_t(xcb_get_property_value_length(reply)) / 4 : 0;
    for (size_t i = 0; i + 2 <= count;) {
        const std::uint32_t w = values[i], h = values[i + 1];
        if (w == 0 || h == 0 || w > 1024 || h > 1024 || count - i - 2 < size_t(w) * h) break;
        QImage image(int(w), int(h), QImage::Format_ARGB32);
        std::memcpy(image.bits(), values + i + 2, size_t(w) * h * 4);
        images.push_back(image);
        i += 2 + size_t(w) * h;
    }
    std::free(reply);
    return images;
}

struct TSeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon;
    bool ModalAndShown;
    std::vector<QImage> X11Icon;
};

class QtWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetQtMessageBoxObserver([this](QMessageBox& box) { Seen(box); });
        app = StartProgram(form);
        auto original = form->cboxTapSize->OnChange;
        form->cboxTapSize->OnChange = [this, original](TObject* sender) {
            ++changes;
            original(sender);
        };
    }

    void TearDown() override
    {
        SetQtMessageBoxObserver(nullptr);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Each box is looked at once it is open and closed with a click on its button.
    void Seen(QMessageBox& box)
    {
        QTimer::singleShot(0, &box, [this, &box] {
            boxes.push_back({box.windowTitle(), box.text(), box.icon(),
                             box.isVisible() && QApplication::activeModalWidget() == &box, X11Icon(box)});
            QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
    }

    void Show()
    {
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitForWindowActive(Window()));
    }

    QWidget* Window() const { return QtWidgetOf(*form); }
    QWindow* Handle() const { return Window()->windowHandle(); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(QtWidgetOf(*form->cboxTapSize)); }
    QLineEdit* Edit(const TLabeledEdit* e) const { return qobject_cast<QLineEdit*>(QtWidgetOf(*e)); }
    QRadioButton* Radio(const TRadioButton* r) const { return qobject_cast<QRadioButton*>(QtWidgetOf(*r)); }

    // Keys go the way a keyboard's do: to the window, which hands them to its focus widget.
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(Handle(), key, mods); }
    void Type(const std::string& chars)
    {
        for (char c : chars) QTest::keyClick(Handle(), c);
    }
    QPoint CaretAfterM();
    void FocusCombo()
    {
        Key(Qt::Key_Tab);  // from the bolt button
        ASSERT_EQ(QApplication::focusWidget(), Combo());
    }

    void ExpectEdits(const char16_t* m, const char16_t* d, const char16_t* h, const std::string& where = "")
    {
        EXPECT_EQ(form->leditM->Text(), UnicodeString(m)) << where;
        EXPECT_EQ(form->leditD->Text(), UnicodeString(d)) << where;
        EXPECT_EQ(form->leditH->Text(), UnicodeString(h)) << where;
        ExpectWidgetsShowControls(where);
    }

    // Every widget shows exactly what its control holds.
    void ExpectWidgetsShowControls(const std::string& where = "")
    {
        SCOPED_TRACE(where);
        const TComboBox& box = *form->cboxTapSize;
        QComboBox* combo = Combo();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->lineEdit()->text(), Q(box.Text().c_str()));
        const int start = combo->lineEdit()->hasSelectedText() ? combo->lineEdit()->selectionStart()
                                                               : combo->lineEdit()->cursorPosition();
        EXPECT_EQ(start, box.SelStart());
        EXPECT_EQ(combo->lineEdit()->selectedText().size(), box.SelLength());
        EXPECT_EQ(combo->currentIndex(), box.ItemIndex());
        ASSERT_EQ(combo->count(), box.Items().Count());
        for (int i = 0; i < combo->count(); ++i) EXPECT_EQ(combo->itemText(i), Q(box.Items()[i].c_str()));

        for (const TLabeledEdit* e : {form->leditM, form->leditD, form->leditH}) {
            EXPECT_EQ(Edit(e)->text(), Q(e->Text().c_str()));
            const QLabel* label = QtLabelOf(*e);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), Q(e->EditLabel().Caption.c_str()));
            const TBoundLabel& l = e->EditLabel();
            EXPECT_EQ(label->geometry(), QRect(l.Left, l.Top, l.Width, l.Height));
        }
        for (const TRadioButton* r : {form->rbtnBolt, form->rbtnNut}) {
            EXPECT_EQ(Radio(r)->isChecked(), r->Checked());
            EXPECT_EQ(Radio(r)->focusPolicy(), r->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
        }
        for (const TImage* image : {form->Image1, form->Image2})
            EXPECT_EQ(!QtWidgetOf(*image)->isHidden(), image->Visible());
    }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
    std::vector<TSeenBox> boxes;
    int changes = 0;
};

// The first frame is complete whether or not the desktop makes the new window the active one
// (some do not, to keep the focus where the user is): the form counts as activated when it
// shows, and the desktop's activation afterwards raises nothing more.
TEST_F(QtWindow, ShownCompleteAndAsLaidOutBeforeTheDesktopActivatesIt)
{
    EXPECT_EQ(QtWidgetOf(*form), nullptr);  // no widget before the window is shown
    int activations = 0;
    const auto original = form->OnActivate;
    form->OnActivate = [&](TObject* sender) {
        ++activations;
        original(sender);
    };
    app->Backend()->ShowForm(*form);
    // The window manager's activation has not come yet: no event has been handled.
    EXPECT_FALSE(Window()->isActiveWindow());
    EXPECT_EQ(activations, 1);
    ASSERT_NE(form->TapSizeTable, nullptr);
    EXPECT_FALSE(QtWidgetOf(*form->Image1)->isHidden());
    EXPECT_TRUE(QtWidgetOf(*form->Image2)->isHidden());
    EXPECT_EQ(QtLabelOf(*form->leditD)->text(), Q(u"ボルト頭直径 \uFF24"));
    EXPECT_EQ(QtLabelOf(*form->leditH)->text(), Q(u"ボルト頭高さ \uFF28"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Combo()->lineEdit()->text(), Q(u"-ネジ呼び寸法"));
    ExpectEdits(u"", u"", u"");
    EXPECT_TRUE(Radio(form->rbtnBolt)->isChecked());
    const auto* table = form->TapSizeTable.get();
    ASSERT_TRUE(WaitForWindowActive(Window()));
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(form->TapSizeTable.get(), table);

    EXPECT_EQ(Window()->windowTitle(), Q(u"ネジ規格"));
    EXPECT_EQ(Window()->size(), QSize(582, 633));
    EXPECT_TRUE(Window()->isVisible());
    // Children sit at their layout positions within their parent's client area (the form's:
    // the window's layout area, which the window's client area is at its own size).
    EXPECT_EQ(QtWidgetOf(*form->Panel1)->geometry(), QRect(8, 8, 569, 617));
    EXPECT_EQ(QtWidgetOf(*form->Panel1)->parentWidget()->parentWidget(), Window());
    EXPECT_EQ(QtWidgetOf(*form->Panel1)->parentWidget()->geometry(), QRect(0, 0, 582, 633));
    EXPECT_EQ(Combo()->geometry(), QRect(24, 132, 169, 32));
    EXPECT_EQ(Combo()->parentWidget(), QtWidgetOf(*form->Panel1));
    EXPECT_EQ(qobject_cast<QGroupBox*>(QtWidgetOf(*form->RadioGroup1))->title(), Q(u"ボルト・ナット"));
    EXPECT_EQ(Radio(form->rbtnNut)->text(), Q(u"ナット"));
    EXPECT_EQ(Combo()->maxVisibleItems(), 8);
    EXPECT_EQ(QtWidgetOf(*form->Panel1)->font().pixelSize(), 20);
    // Labels measured with the real 20-pixel font stand 3 pixels above their edits.
    struct LabelRow { TLabeledEdit* edit; int top; };
    for (const LabelRow r : {LabelRow{form->leditM, 1}, LabelRow{form->leditD, 69}, LabelRow{form->leditH, 133}}) {
        const QLabel* label = QtLabelOf(*r.edit);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry().top(), r.top);
        EXPECT_EQ(label->geometry().height(), 24);
        EXPECT_EQ(label->geometry().left(), 320);
        EXPECT_GE(label->geometry().width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
    }
}

// The window cannot be made smaller than its layout; larger (maximised, or by the user), the
// layout keeps its size and stands in the middle, every control where the layout puts it.
TEST_F(QtWindow, TheLayoutKeepsItsSizeAndStandsInTheMiddleOfALargerWindow)
{
    Show();
    EXPECT_EQ(Window()->minimumSize(), QSize(582, 633));
    QWidget* area = QtWidgetOf(*form->Panel1)->parentWidget();
    ASSERT_NE(area, Window());
    struct Row {
        const char* Name;
        QSize Asked, Got;
        QPoint Area;
    };
    const Row rows[] = {
        {"smaller than the layout", {120, 80}, {582, 633}, {0, 0}},
        {"as large as 1366 x 768 under a caption", {1366, 705}, {1366, 705}, {392, 36}},
        {"wider only, by an odd number", {601, 633}, {601, 633}, {9, 0}},
        {"the layout's size again", {582, 633}, {582, 633}, {0, 0}},
    };
    for (const Row& r : rows) {
        Window()->resize(r.Asked);
        QCoreApplication::processEvents();
        EXPECT_EQ(Window()->size(), r.Got) << r.Name;
        EXPECT_EQ(area->geometry(), QRect(r.Area, QSize(582, 633))) << r.Name;
        EXPECT_EQ(QtWidgetOf(*form->Panel1)->geometry(), QRect(8, 8, 569, 617)) << r.Name;
        EXPECT_EQ(Combo()->geometry(), QRect(24, 132, 169, 32)) << r.Name;
    }
}

TEST_F(QtWindow, ActivationShowsTheBoltDrawingAndLabels)
{
    Show();
    EXPECT_NE(form->TapSizeTable, nullptr);
    EXPECT_FALSE(QtWidgetOf(*form->Image1)->isHidden());
    EXPECT_TRUE(QtWidgetOf(*form->Image2)->isHidden());
    EXPECT_EQ(QtLabelOf(*form->leditD)->text(), Q(u"ボルト頭直径 \uFF24"));
    EXPECT_EQ(QtLabelOf(*form->leditH)->text(), Q(u"ボルト頭高さ \uFF28"));
    // The labels are measured with the font they are drawn in: the whole caption fits, and
    // each label ends LabelSpacing pixels above its edit.
    for (const TLabeledEdit* e : {form->leditM, form->leditD, form->leditH}) {
        const QLabel* label = QtLabelOf(*e);
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) << e->Name();
        EXPECT_LE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()) + 1) << e->Name();
        EXPECT_EQ(label->geometry().bottom() + 1 + e->LabelSpacing(), Edit(e)->geometry().top()) << e->Name();
    }
    ExpectWidgetsShowControls();
}

TEST_F(QtWindow, FocusStartsOnTheBoltButton)
{
    Show();
    EXPECT_EQ(QApplication::focusWidget(), Radio(form->rbtnBolt));
    EXPECT_EQ(form->ActiveControl(), form->rbtnBolt);
}

// Qt's line edit moves the caret and selects by itself; the control hears of where it went.
TEST_F(QtWindow, SelectingWithTheKeysReachesTheControl)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int selStart, selLength;
    };
    // Each starts from "M10×1.5" with "0×1.5" selected (typed "M1").
    const Case cases[] = {
        {"Shift+Home keeps the anchor", Qt::Key_Home, Qt::ShiftModifier, 0, 2},
        {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier, 2, 4},
        {"Left moves the caret from the end of the selection", Qt::Key_Left, Qt::NoModifier, 6, 0},
    };
    Show();
    FocusCombo();
    for (const Case& c : cases) {
        Key(Qt::Key_A, Qt::ControlModifier);
        Type("M1");
        ASSERT_EQ(form->cboxTapSize->Text(), UnicodeString(u"M10×1.5")) << c.name;
        Key(c.key, c.mods);
        EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"M10×1.5")) << c.name;
        EXPECT_EQ(form->cboxTapSize->SelStart(), c.selStart) << c.name;
        EXPECT_EQ(form->cboxTapSize->SelLength(), c.selLength) << c.name;
        ExpectWidgetsShowControls(c.name);
    }
}

// Once a menu has closed, the window it opened from is the active one again and its focus
// is back.
void WaitForTheWindowAfterItsMenu(QWidget& inside)
{
    ASSERT_TRUE(WaitFor([&] {
        return !QApplication::activePopupWidget() && QApplication::activeWindow() == inside.window() &&
               QApplication::focusWidget() != nullptr;
    })) << "the window is not active again after its menu";
}

// Opens the edit's own context menu and hands it to act once it is up: shown and activated by
// the platform. (An activation that arrived only after the menu had closed would make the
// closed menu the active window, leaving the main window without focus.) act closes the menu;
// one that never came up is closed here. False when act was not called.
bool WithTheEditsMenu(QLineEdit& edit, const std::function<void(QMenu&)>& act)
{
    bool done = false;
    QElapsedTimer waited;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu && menu->isVisible() && QGuiApplication::focusWindow() == menu->windowHandle()) {
            poll.stop();
            act(*menu);
            done = true;
        } else if (waited.elapsed() > ScaledMs(kWaitLimitMs)) {
            poll.stop();
            if (menu) menu->close();
        }
    });
    waited.start();
    poll.start(10);
    // The menu runs its own event loop until it closes.
    QContextMenuEvent open(QContextMenuEvent::Mouse, QPoint(5, 5), edit.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&edit, &open);
    WaitFor([&] { return !poll.isActive(); });
    poll.stop();
    return done;
}

// Opens the edit's own context menu and chooses its paste.
void PasteFromMenu(QLineEdit& edit)
{
    ASSERT_TRUE(WithTheEditsMenu(edit, [](QMenu& menu) {
        QAction* paste = nullptr;
        for (QAction* action : menu.actions())
            if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
        menu.close();
        ASSERT_NE(paste, nullptr);
        ASSERT_TRUE(paste->isEnabled());
        paste->trigger();
    })) << "the edit's menu did not come up";
    WaitForTheWindowAfterItsMenu(edit);
}

// Opens the edit's own context menu and reports whether its Undo and Redo are enabled;
// chooses the one whose text begins with choose ("&Undo", "&Redo") if any.
std::pair<bool, bool> UndoRedoInMenu(QLineEdit& edit, const char* choose = nullptr)
{
    std::pair<bool, bool> enabled{};
    EXPECT_TRUE(WithTheEditsMenu(edit, [&](QMenu& menu) {
        QAction *undo = nullptr, *redo = nullptr, *chosen = nullptr;
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(QStringLiteral("&Undo"))) undo = action;
            if (action->text().startsWith(QStringLiteral("&Redo"))) redo = action;
            if (choose && action->text().startsWith(QLatin1String(choose))) chosen = action;
        }
        menu.close();
        ASSERT_NE(undo, nullptr);
        ASSERT_NE(redo, nullptr);
        enabled = {undo->isEnabled(), redo->isEnabled()};
        if (chosen) chosen->trigger();
    })) << "the edit's menu did not come up";
    WaitForTheWindowAfterItsMenu(edit);
    return enabled;
}

// The edit's menu offers Undo and Redo exactly when the box has a step to undo or redo, and
// choosing them walks the box's history.
TEST_F(QtWindow, TheEditsMenuUndoesAndRedoesTheBoxsSteps)
{
    struct Step {
        const char* name;
        std::function<void()> act;
        bool undo, redo;       // enabled in the menu after act
        const char* choose;    // then chosen from the menu
        const char16_t* text;  // the box's text afterwards
    };
    const Step steps[] = {
        {"the layout's text", [] {}, false, false, nullptr, u"-ネジ呼び寸法"},
        {"typed M8", [this] { Type("M8"); }, true, false, "&Undo", u"-ネジ呼び寸法"},
        {"after the undo", [] {}, false, true, "&Redo", u"M8×1.25"},
        {"after the redo", [] {}, true, false, nullptr, u"M8×1.25"},
        {"after a paste from the menu", [this] {
             Key(Qt::Key_A, Qt::ControlModifier);
             QGuiApplication::clipboard()->setText(Q(u"M30"));
             PasteFromMenu(*Combo()->lineEdit());
         }, true, false, "&Undo", u"M8×1.25"},
        {"the program sets the text", [this] { form->cboxTapSize->SetText(u"M12×1.75"); }, false, false, nullptr, u"M12×1.75"},
    };
    Show();
    FocusCombo();
    for (const Step& s : steps) {
        s.act();
        const auto [undo, redo] = UndoRedoInMenu(*Combo()->lineEdit(), s.choose);
        EXPECT_EQ(undo, s.undo) << s.name;
        EXPECT_EQ(redo, s.redo) << s.name;
        EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(s.text)) << s.name;
        ExpectWidgetsShowControls(s.name);
    }
    ExpectEdits(u"8", u"13", u"8", "the menu's undo raised OnChange");
}

// A text far longer than the box holds, pasted by either way: the box and its widget keep
// exactly its first MaxLength units (one fewer where a surrogate pair would be cut), and the
// keys go on working.
TEST_F(QtWindow, ALongPasteFillsTheBoxToItsLimit)
{
    struct Case {
        const char* name;
        std::u16string text;
        bool menu;
    };
    const std::u16string marks = u"M1" + std::u16string(40000, u'\u0301');
    std::u16string emoji = u"M";
    while (emoji.size() < 40000) emoji += u"\U0001F600";  // a pair straddles the limit
    const Case cases[] = {
        {"combining marks by Ctrl+V", marks, false},
        {"combining marks from the menu", marks, true},
        {"emoji by Ctrl+V", emoji, false},
        {"emoji from the menu", emoji, true},
    };
    Show();
    FocusCombo();
    const auto limit = static_cast<size_t>(form->cboxTapSize->MaxLength());
    for (const Case& c : cases) {
        Key(Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(QString::fromStdU16String(c.text));
        if (c.menu)
            PasteFromMenu(*Combo()->lineEdit());
        else
            Key(Qt::Key_V, Qt::ControlModifier);
        const bool pairCut = c.text[limit - 1] >= 0xD800 && c.text[limit - 1] <= 0xDBFF;
        const std::u16string kept = c.text.substr(0, pairCut ? limit - 1 : limit);
        EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(kept)) << c.name;
        ExpectWidgetsShowControls(c.name);
        Key(Qt::Key_Backspace);
        EXPECT_EQ(form->cboxTapSize->Text().Length(), static_cast<int>(kept.size()) - (c.text[kept.size() - 1] == u'\u0301' ? 1 : 2)) << c.name;
        ExpectWidgetsShowControls(c.name);
    }
}

// "M10×1.5" in the box with the caret after the M, focused; the point of the box's edit where
// a click or a drop puts the caret after the M.
QPoint QtWindow::CaretAfterM()
{
    if (QApplication::focusWidget() != Combo()) FocusCombo();
    form->cboxTapSize->SetText(u"M10×1.5");
    form->cboxTapSize->UserSelect(1, 0);
    QLineEdit* edit = Combo()->lineEdit();
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == 1) return {x, edit->height() / 2};
    ADD_FAILURE() << "no point puts the caret after the M";
    return {};
}

// Two lines pasted by the edit's own menu or dropped on it: the first line goes in, the rest
// of the box's text stays.
TEST_F(QtWindow, TwoLinesFromTheEditsMenuOrADropKeepTheRestOfTheText)
{
    struct Case {
        const char* name;
        std::function<void(QLineEdit&, QPoint)> insert;
    };
    const Case cases[] = {
        {"the menu's paste",
         [](QLineEdit& edit, QPoint) {
             QGuiApplication::clipboard()->setText(Q(u"abc\ndef"));
             PasteFromMenu(edit);
         }},
        {"a drop",
         [](QLineEdit& edit, QPoint at) {
             QMimeData data;
             data.setText(Q(u"abc\ndef"));
             QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&edit, &enter);
             ASSERT_TRUE(enter.isAccepted());
             QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&edit, &move);
             QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(&edit, &drop);
         }},
    };
    Show();
    for (const Case& c : cases) {
        const QPoint at = CaretAfterM();
        changes = 0;
        c.insert(*Combo()->lineEdit(), at);
        EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"Mabc10×1.5")) << c.name;
        EXPECT_EQ(form->cboxTapSize->SelStart(), 4) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        ExpectWidgetsShowControls(c.name);
    }
}

// The middle button pastes the selection clipboard, which only a real X display has: this
// test runs on the offscreen platform as a skip and on Xvfb in full (tests/ui/qt/CMakeLists.txt).
TEST_F(QtWindow, MiddleClickPastesTheFirstLineAndKeepsTheRest)
{
    if (!QGuiApplication::clipboard()->supportsSelection()) {
        if (qEnvironmentVariableIsSet("NEJI_REQUIRE_SELECTION_CLIPBOARD")) FAIL() << "no selection clipboard";
        GTEST_SKIP() << "this platform has no selection clipboard";
    }
    Show();
    const QPoint at = CaretAfterM();
    QGuiApplication::clipboard()->setText(Q(u"abc\r\ndef"), QClipboard::Selection);
    ASSERT_TRUE(WaitFor([] { return QGuiApplication::clipboard()->text(QClipboard::Selection) == Q(u"abc\r\ndef"); }));
    changes = 0;
    QTest::mouseClick(Combo()->lineEdit(), Qt::MiddleButton, Qt::NoModifier, at);
    EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"Mabc10×1.5"));
    EXPECT_EQ(form->cboxTapSize->SelStart(), 4);
    EXPECT_EQ(changes, 1);
    ExpectWidgetsShowControls();
}

TEST_F(QtWindow, ChoosingFromTheOpenListWithTheMouse)
{
    struct Case {
        const char* name;
        int row;
    };
    // A click chooses, and raises OnChange, also on the entry already chosen.
    const Case cases[] = {{"entry 5", 5}, {"the first", 0}, {"the chosen one", 0}};
    Show();
    FocusCombo();
    for (const Case& c : cases) {
        changes = 0;
        Key(Qt::Key_Down, Qt::AltModifier);
        QAbstractItemView* view = Combo()->view();
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); })) << c.name;
        // Qt ignores a release that follows the opening too closely.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QModelIndex index = view->model()->index(c.row, 0);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
        ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); })) << c.name;
        const UnicodeString& entry = form->cboxTapSize->Items()[c.row];
        EXPECT_EQ(form->cboxTapSize->Text(), entry) << c.name;
        EXPECT_EQ(form->cboxTapSize->ItemIndex(), c.row) << c.name;
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(form->leditM->Text(), IntToStr(form->TapSizeTable[c.row].M)) << c.name;
        ExpectWidgetsShowControls(c.name);
    }
}

// In the open list the keys put each entry they highlight into the box, and the values
// follow; the mouse only moves the highlight until it clicks. Escape closes the list and
// keeps what the keys put in; Enter takes the highlighted entry.
TEST_F(QtWindow, TheOpenListFollowsTheKeysNotTheMouse)
{
    Show();
    FocusCombo();
    Type("M1");  // M10×1.5, entry 5
    changes = 0;
    QAbstractItemView* view = Combo()->view();
    const auto open = [&] {
        Key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    };
    const auto hover = [&](int row) {
        const QModelIndex index = view->model()->index(row, 0);
        view->scrollTo(index);
        QTest::mouseMove(view->viewport(), view->visualRect(index).center());
        ASSERT_TRUE(WaitFor([&] { return view->currentIndex().row() == row; })) << "hover " << row;
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        int entry;  // the box's entry afterwards
        int changes;
        bool open;
    };
    const Step steps[] = {
        {"open", open, 5, 0, true},
        {"Down", [&] { QTest::keyClick(view, Qt::Key_Down); }, 6, 1, true},
        {"Down again", [&] { QTest::keyClick(view, Qt::Key_Down); }, 7, 2, true},
        {"Up", [&] { QTest::keyClick(view, Qt::Key_Up); }, 6, 3, true},
        {"End", [&] { QTest::keyClick(view, Qt::Key_End); }, 16, 4, true},
        {"Home", [&] { QTest::keyClick(view, Qt::Key_Home); }, 0, 5, true},
        {"the mouse over entry 2", [&] { hover(2); }, 0, 5, true},
        {"Escape", [&] { QTest::keyClick(view, Qt::Key_Escape); }, 0, 5, false},
        {"open again", open, 0, 5, true},
        {"the mouse over entry 3", [&] { hover(3); }, 0, 5, true},
        {"Enter on the entry under the mouse", [&] { QTest::keyClick(view, Qt::Key_Return); }, 3, 6, false},
        {"open once more", open, 3, 6, true},
        {"Down to entry 4", [&] { QTest::keyClick(view, Qt::Key_Down); }, 4, 7, true},
        {"Enter on the entry the keys put in", [&] { QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier); }, 4, 7, false},
    };
    for (const Step& step : steps) {
        step.act();
        if (!step.open) {
            ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); })) << step.name;
        }
        const TComboBox& box = *form->cboxTapSize;
        EXPECT_EQ(view->isVisible(), step.open) << step.name;
        EXPECT_EQ(box.Text(), box.Items()[step.entry]) << step.name;
        EXPECT_EQ(box.ItemIndex(), step.entry) << step.name;
        EXPECT_EQ(changes, step.changes) << step.name;
        EXPECT_EQ(form->leditM->Text(), IntToStr(form->TapSizeTable[step.entry].M)) << step.name;
        EXPECT_EQ(Combo()->lineEdit()->text(), Q(box.Text().c_str())) << step.name;
        EXPECT_EQ(Combo()->currentIndex(), box.ItemIndex()) << step.name;
        if (step.changes > 0 && !step.open) ExpectWidgetsShowControls(step.name);
    }
}

// Qt takes Return, and leaving the box, as choosing the entry the text equals when its own
// current index says otherwise. The control's state never leaves it that way, so the test
// puts the widget there first; the window must see no extra change, and the widget must show
// the control's state again.
TEST_F(QtWindow, ReturnAndLeavingTheBoxChooseNothing)
{
    Show();
    FocusCombo();
    Key(Qt::Key_F4);
    QAbstractItemView* view = Combo()->view();
    ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); }));
    ASSERT_EQ(changes, 1);
    const int chosenIndex = form->cboxTapSize->ItemIndex();
    ASSERT_GE(chosenIndex, 0);
    const UnicodeString chosen = form->cboxTapSize->Text();

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {{"Return", Qt::Key_Return, Qt::NoModifier},
                          {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                          {"leaving by Tab", Qt::Key_Tab, Qt::NoModifier}};
    for (const Case& c : cases) {
        {
            const QSignalBlocker quiet(Combo());
            Combo()->setCurrentIndex(chosenIndex + 3);
            const QSignalBlocker quietEdit(Combo()->lineEdit());
            Combo()->lineEdit()->setText(Q(chosen.c_str()));
        }
        Key(c.key, c.mods);
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_EQ(form->cboxTapSize->Text(), chosen) << c.name;
        EXPECT_EQ(form->cboxTapSize->ItemIndex(), chosenIndex) << c.name;
        ExpectWidgetsShowControls(c.name);
        if (QApplication::focusWidget() != Combo()) Key(Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_EQ(QApplication::focusWidget(), Combo()) << c.name;
    }
}

// Coming back by Tab or Shift+Tab selects the whole text, also where part of it is
// selected (Qt by itself would keep that part); a click puts the caret where it clicks.
TEST_F(QtWindow, TabIntoTheBoxSelectsItsWholeText)
{
    Show();
    FocusCombo();
    Type("M1");  // M10×1.5
    struct Case {
        const char* name;
        std::function<void()> away, back;
    };
    const Case cases[] = {
        {"Shift+Tab from the M edit", [&] { Key(Qt::Key_Tab); }, [&] { Key(Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"Tab from the bolt button", [&] { QTest::mouseClick(Radio(form->rbtnBolt), Qt::LeftButton); },
         [&] { Key(Qt::Key_Tab); }},
    };
    for (const Case& c : cases) {
        c.away();
        ASSERT_NE(QApplication::focusWidget(), Combo()) << c.name;
        form->cboxTapSize->UserSelect(2, 5);
        ExpectWidgetsShowControls(c.name);
        c.back();
        ASSERT_EQ(QApplication::focusWidget(), Combo()) << c.name;
        EXPECT_EQ(form->cboxTapSize->SelStart(), 0) << c.name;
        EXPECT_EQ(form->cboxTapSize->SelLength(), 7) << c.name;
        ExpectWidgetsShowControls(c.name);
    }
    // A click into the box, right of the text, puts the caret at its end.
    Key(Qt::Key_Tab);
    QLineEdit* edit = Combo()->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(edit->width() - 4, edit->height() / 2));
    ASSERT_EQ(QApplication::focusWidget(), Combo());
    EXPECT_EQ(form->cboxTapSize->SelStart(), 7);
    EXPECT_EQ(form->cboxTapSize->SelLength(), 0);
    ExpectWidgetsShowControls("click");
}

TEST_F(QtWindow, ControlChangesReachTheWidgets)
{
    Show();
    struct Case {
        const char* name;
        std::function<void(TQuorvel_Form1&)> change;
    };
    const std::vector<Case> cases = {
        {"combo text", [](TQuorvel_Form1& f) { f.cboxTapSize->SetText(u"M30×3.5"); }},
        {"combo selection", [](TQuorvel_Form1& f) { f.cboxTapSize->SetSelection(1, 2); }},
        {"combo item", [](TQuorvel_Form1& f) { f.cboxTapSize->SetItemIndex(3); }},
        {"combo items",
         [](TQuorvel_Form1& f) {
             TStrings items;
             items.Add(u"M3×0.5");
             items.Add(u"M4×0.7");
             f.cboxTapSize->SetItems(items);
         }},
        {"edit text", [](TQuorvel_Form1& f) { f.leditM->SetText(u"99"); }},
        {"label caption", [](TQuorvel_Form1& f) { f.leditD->SetLabelCaption(u"長いラベルの見出し"); }},
        {"edit moved", [](TQuorvel_Form1& f) { f.leditH->SetBounds(300, 250, 120, 32); }},
        {"nut checked", [](TQuorvel_Form1& f) { f.rbtnNut->SetChecked(true); }},
        {"picture hidden", [](TQuorvel_Form1& f) { f.Image2->SetVisible(false); }},
    };
    for (const Case& c : cases) {
        c.change(*form);
        ExpectWidgetsShowControls(c.name);
    }
    EXPECT_EQ(Edit(form->leditH)->geometry(), QRect(300, 250, 120, 32));
    form->SetCaption(u"別の題");
    EXPECT_EQ(Window()->windowTitle(), Q(u"別の題"));
}

// An input method that goes on composing: one event commits what is done and shows the next
// composition. The commit completes; the composition is the widget's to show until it is
// committed in turn (in place of the completed rest, which is selected), and the box then
// holds both, completed again.
TEST_F(QtWindow, AnInputMethodThatCommitsAndComposesOnInOneEvent)
{
    Show();
    FocusCombo();
    const auto send = [](const QString& composing, const QString& commit) {
        QInputMethodEvent e(composing, {});
        e.setCommitString(commit);
        QCoreApplication::sendEvent(QGuiApplication::focusObject(), &e);
    };
    send(Q(u"Ｍ"), QString());
    // The composition takes the place of the selected text, which the widget removes.
    EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString());
    ExpectWidgetsShowControls("composing M");
    send(Q(u"２"), Q(u"Ｍ"));
    EXPECT_EQ(form->leditM->Text(), UnicodeString(u"3")) << "the commit completed to M3";
    ExpectWidgetsShowControls("committed M, composing 2");
    send(QString(), Q(u"２"));
    EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"M20×2.5"));
    EXPECT_EQ(form->cboxTapSize->SelStart(), 2);
    EXPECT_EQ(form->cboxTapSize->SelLength(), 5);
    ExpectEdits(u"20", u"30", u"20");
}

TEST_F(QtWindow, TypingIntoAnEditReachesItsControl)
{
    Show();
    QTest::mouseClick(Edit(form->leditD), Qt::LeftButton);
    EXPECT_EQ(form->ActiveControl(), form->leditD);
    Type("4.5");
    EXPECT_EQ(form->leditD->Text(), UnicodeString(u"4.5"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(form->leditD->Text(), UnicodeString(u"4."));
}

TEST_F(QtWindow, AFailingHandlerShowsTheErrorOnceAndTheWindowGoesOn)
{
    Show();
    FocusCombo();
    const auto working = form->cboxTapSize->OnChange;
    form->cboxTapSize->OnChange = [](TObject*) { throw Exception(u"テスト"); };
    Type("M");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, Q(Application->Title().c_str()));
    EXPECT_EQ(boxes[0].Title, QStringLiteral("Nejikikaku"));
    EXPECT_EQ(boxes[0].Text, Q(u"テスト."));
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].ModalAndShown);
    EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"M3×0.5"));  // the edit itself stands
    ExpectWidgetsShowControls();

    form->cboxTapSize->OnChange = working;
    ASSERT_TRUE(WaitForWindowActive(Window()));
    Type("1");
    EXPECT_EQ(boxes.size(), 1u);
    ExpectEdits(u"10", u"16", u"10");
}

// A picture that fails to decode stays blank and is reported once, however often it paints.
TEST_F(QtWindow, APictureThatCannotBeDecodedIsReportedOnce)
{
    Show();
    const auto bytes = LookupResource("bolt.jpg");
    ASSERT_GT(bytes.size(), 1000u);
    auto broken = std::make_shared<TJPEGImage>();
    broken->LoadFromBytes(bytes.first(bytes.size() / 2));
    form->Image1->SetPicture(broken);
    QWidget* picture = QtWidgetOf(*form->Image1);
    for (int i = 0; i < 3; ++i) {
        picture->repaint();
        QTest::qWait(20);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Icon, QMessageBox::Critical);
    EXPECT_FALSE(boxes[0].Text.isEmpty());

    // A good picture afterwards is drawn: the pixel in the middle comes from it.
    auto good = std::make_shared<TJPEGImage>();
    good->LoadFromBytes(LookupResource("nut.jpg"));
    form->Image1->SetPicture(good);
    const QImage shot = picture->grab().toImage();
    const TPixelImage& pixels = good->Pixels();
    const int x = pixels.Width / 2, y = pixels.Height / 2;
    const std::uint32_t p = pixels.At(x, y);
    EXPECT_EQ(shot.pixelColor(x, y), QColor(RedOf(p), GreenOf(p), BlueOf(p)));
    EXPECT_EQ(boxes.size(), 1u);
}

// Qt draws the decoded pixels where they are: the image shares the picture's memory, and
// drawing it leaves that memory as it was.
TEST(QtPixels, ImageSharesThePicturesPixels)
{
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(LookupResource("bolt.jpg"));
    const TPixelImage& pixels = jpeg.Pixels();
    const QImage image = WrapPixels(pixels);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(pixels.Pixels.data()));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.size(), QSize(560, 410));
    const std::uint32_t p = pixels.At(17, 409);
    EXPECT_EQ(image.pixel(17, 409), QColor(RedOf(p), GreenOf(p), BlueOf(p)).rgb());

    QImage target(image.size(), QImage::Format_RGB32);
    {
        QPainter painter(&target);
        painter.drawImage(QPoint(0, 0), image);
    }
    EXPECT_EQ(target, image);
    EXPECT_EQ(image.constBits(), reinterpret_cast<const uchar*>(pixels.Pixels.data()));

    struct Case { const char* Name; TPixelImage Pixels; };
    const Case broken[] = {
        {"empty", {}},
        {"fewer pixels than the size says", {4, 4, std::vector<std::uint32_t>(15)}},
        {"negative width", {-4, 4, std::vector<std::uint32_t>(16)}},
    };
    for (const Case& c : broken) EXPECT_TRUE(WrapPixels(c.Pixels).isNull()) << c.Name;
}

TEST_F(QtWindow, TheWindowIconHasEveryImageOfTheIconFile)
{
    Show();
    // The icon follows right after the first frame.
    QTRY_VERIFY_WITH_TIMEOUT(!Window()->windowIcon().isNull(), ScaledMs(5000));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    const QList<QSize> sizes = Window()->windowIcon().availableSizes();
    const QList<QSize> expected = {{16, 15},   {24, 23},   {32, 31},   {48, 47},  {64, 63},
                                   {96, 95},   {144, 143}, {192, 191}, {256, 255}};
    EXPECT_EQ(sizes, expected);
}

// On X11 the backend hands the icon over itself: the main window and an error box get the
// icon file's entries exactly as drawn (tests/ui/qt/CMakeLists.txt runs this on a virtual
// display; on the same display the desktop test checks scaled desktops).
TEST_F(QtWindow, OnX11TheWindowAndTheErrorBoxGetTheDrawnIcon)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (qEnvironmentVariableIsSet("NEJI_REQUIRE_X11")) FAIL() << "not on X11";
        GTEST_SKIP() << "not on X11";
    }
    Show();
    const std::vector<QImage> drawn = ReadIcoImages(LookupResource("MAINICON.ico"));
    ASSERT_EQ(drawn.size(), 9u);
    ASSERT_TRUE(WaitFor([&] { return !X11Icon(*Window()).empty(); }, 5000));
    EXPECT_EQ(X11Icon(*Window()), drawn);

    FocusCombo();
    form->cboxTapSize->OnChange = [](TObject*) { throw Exception(u"テスト"); };
    Type("M");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].X11Icon, drawn);
}

TEST_F(QtWindow, ClosingTheMainWindowEndsTheApplication)
{
    Show();
    ASSERT_NE(form->TapSizeTable, nullptr);
    Window()->close();
    EXPECT_TRUE(app->Terminated());
    EXPECT_EQ(form->TapSizeTable, nullptr);  // the form's OnClose ran
    // The window stays until the program ends; Qt did not close it by itself.
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
