// A long session on the real window through the Qt backend: thousands of size changes and
// kind switches by real key and mouse events. Every step must leave the three edits showing
// the table's values for the size in the box, no error box may open, and the resident memory
// must not grow once the session has warmed up.
//
// NEJI_ENDURANCE_CHANGES overrides the number of changes (default: 10,000, a few seconds in
// the optimised build and some fifteen under the sanitizers).
#include "QtProgram.h"
#include "QtWait.h"
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define NEJI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NEJI_ASAN 1
#endif
#endif
#ifndef NEJI_ASAN
#define NEJI_ASAN 0
#endif

namespace {

long ResidentBytes()
{
    long size = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

int ChangeCount()
{
    if (const char* env = std::getenv("NEJI_ENDURANCE_CHANGES"); env && *env) return std::max(200, std::atoi(env));
    return 10000;
}

// The size a text names for the window, for the texts this session produces: "M" and the
// digits up to the first character that is no digit ("M12×1.75" names 12, "M1" names 1). A
// number no row has leaves the previous size in place, so the result is the row or nothing.
std::optional<TTapSizeEntry> RowNamedBy(const QString& text)
{
    if (!text.startsWith(u'M')) return std::nullopt;
    int value = 0, digits = 0;
    for (qsizetype i = 1; i < text.size() && text[i].isDigit() && digits < 6; ++i, ++digits)
        value = value * 10 + text[i].digitValue();
    if (digits == 0) return std::nullopt;
    for (const TTapSizeEntry& row : TapSizeConstants())
        if (row.M == value) return row;
    return std::nullopt;
}

class Endurance : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetQtMessageBoxObserver([this](QMessageBox& box) {
            ++boxes;
            QTimer::singleShot(0, &box, [&box] { box.done(QMessageBox::Ok); });
        });
        app = StartProgram(form);
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitForWindowActive(Window()));
    }

    void TearDown() override
    {
        SetQtMessageBoxObserver(nullptr);
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    QWidget* Window() const { return QtWidgetOf(*form); }
    QComboBox* Combo() const { return qobject_cast<QComboBox*>(QtWidgetOf(*form->cboxTapSize)); }
    QLineEdit* Edit(const TLabeledEdit* e) const { return qobject_cast<QLineEdit*>(QtWidgetOf(*e)); }
    QRadioButton* Radio(const TRadioButton* r) const { return qobject_cast<QRadioButton*>(QtWidgetOf(*r)); }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(Window()->windowHandle(), key, mods);
    }

    void FocusCombo()
    {
        if (QApplication::focusWidget() != Combo()) Key(Qt::Key_Tab);  // from the checked kind
        ASSERT_EQ(QApplication::focusWidget(), Combo());
    }

    // Types "M" and the digits of a random entry over the whole text.
    void TypeSize(std::mt19937& random)
    {
        FocusCombo();
        const auto rows = TapSizeConstants();
        const int m = rows[std::uniform_int_distribution<size_t>(0, rows.size() - 1)(random)].M;
        Key(Qt::Key_A, Qt::ControlModifier);
        for (char c : "M" + std::to_string(m)) {
            QTest::keyClick(Window()->windowHandle(), c);
            ExpectEditsAgree();  // "M4" on the way to "M48" shows M4 for a moment
        }
    }

    void Step(std::mt19937& random)
    {
        FocusCombo();
        Key(std::bernoulli_distribution(0.5)(random) ? Qt::Key_Down : Qt::Key_Up);
    }

    void Backspaces(std::mt19937& random)
    {
        FocusCombo();
        for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) {
            Key(Qt::Key_Backspace);
            ExpectEditsAgree();  // "M48" to "M4" shows M4, and "M" after it still does
        }
    }

    // Opens the list, walks to a random entry and takes it with Return.
    void ChooseFromList(std::mt19937& random)
    {
        FocusCombo();
        Key(Qt::Key_F4);
        QAbstractItemView* view = Combo()->view();
        ASSERT_TRUE(WaitFor([&] { return view->isVisible(); }));
        QTest::keyClick(view, Qt::Key_Home);
        for (int n = std::uniform_int_distribution<int>(0, Combo()->count() - 1)(random); n > 0; --n)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        ASSERT_TRUE(WaitFor([&] { return !view->isVisible(); }));
    }

    void ClickKind(std::mt19937& random)
    {
        const bool nut = std::bernoulli_distribution(0.5)(random);
        QTest::mouseClick(Radio(nut ? form->rbtnNut : form->rbtnBolt), Qt::LeftButton);
        ASSERT_EQ(form->rbtnNut->Checked(), nut);
    }

    // The edits show the row of the size in the box, or of the last size the box named.
    void ExpectEditsAgree()
    {
        const QString text = Combo()->lineEdit()->text();
        ASSERT_EQ(text, QString::fromUtf16(form->cboxTapSize->Text().c_str())) << "change " << change;
        if (const auto row = RowNamedBy(text)) shown = row;
        ASSERT_TRUE(shown) << "change " << change;
        const bool nut = form->rbtnNut->Checked();
        ASSERT_EQ(Radio(form->rbtnNut)->isChecked(), nut) << "change " << change;
        const QString m = QString::number(shown->M);
        const QString d = QString::number(nut ? shown->NutD : shown->BoltD);
        const QString h = QString::number(nut ? shown->NutH : shown->BoltH);
        ASSERT_EQ(Edit(form->leditM)->text(), m) << "change " << change << " box " << text.toStdString();
        ASSERT_EQ(Edit(form->leditD)->text(), d) << "change " << change << " box " << text.toStdString();
        ASSERT_EQ(Edit(form->leditH)->text(), h) << "change " << change << " box " << text.toStdString();
        ASSERT_EQ(boxes, 0) << "change " << change;
    }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
    int change = 0;
    int boxes = 0;
    std::optional<TTapSizeEntry> shown;
};

TEST_F(Endurance, ThousandsOfSizeChangesAndKindSwitches)
{
    const int changes = ChangeCount();
    std::mt19937 random(20261216);
    std::discrete_distribution<int> action({35, 20, 20, 5, 20});
    long warmResident = 0;

    TypeSize(random);  // the first size, so that the edits have values to agree with
    for (change = 1; change <= changes; ++change) {
        switch (action(random)) {
        case 0: TypeSize(random); break;
        case 1: Step(random); break;
        case 2: Backspaces(random); break;
        case 3: ChooseFromList(random); break;
        default: ClickKind(random); break;
        }
        ASSERT_FALSE(HasFatalFailure()) << "change " << change;
        ExpectEditsAgree();
        ASSERT_FALSE(HasFatalFailure());
        if (change == 100) {
            QCoreApplication::processEvents();
            warmResident = ResidentBytes();
        }
        if (change % 64 == 0) QCoreApplication::processEvents();  // paints, deferred deletes
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const long endResident = ResidentBytes();
    std::printf("resident after 100 changes: %ld KiB, after %d: %ld KiB\n", warmResident / 1024, changes,
                endResident / 1024);
    if (NEJI_ASAN) {
        // The sanitizer holds freed memory back in its quarantine: the resident size says
        // nothing here, LeakSanitizer checks for leaks when the process ends.
        return;
    }
    ASSERT_GT(warmResident, 0);
    EXPECT_LE(endResident - warmResident, 1024L * 1024L);
}

}  // namespace
