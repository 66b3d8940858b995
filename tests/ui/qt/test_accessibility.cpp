// What assistive technology learns about the window, read through Qt's accessibility
// interfaces (the same ones its AT-SPI bridge reads; tests/a11y reads the bridge itself).
#include "QtProgram.h"
#include "QtWait.h"
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QString Q(const char16_t* s) { return QString::fromUtf16(s); }

class Accessibility : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = StartProgram(form);
        app->Backend()->ShowForm(*form);
        ASSERT_TRUE(WaitForWindowActive(QtWidgetOf(*form)->windowHandle()));
    }

    void TearDown() override
    {
        app.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    static QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }
    QAccessibleInterface* Of(const TControl* control) const { return Of(QtWidgetOf(*control)); }

    std::unique_ptr<TApplication> app;
    TQuorvel_Form1* form = nullptr;
};

struct KindRow {
    std::string name;
    bool nut;
    const char16_t* labelD;
    const char16_t* labelH;
    const char16_t* drawing;
};

class AccessibleKinds : public Accessibility, public ::testing::WithParamInterface<KindRow> {};

TEST_P(AccessibleKinds, TheWindowSaysWhatItShows)
{
    const KindRow& row = GetParam();
    if (row.nut) {
        // Chosen the way a screen reader user does it: the radio button's own action.
        QAccessibleInterface* nut = Of(form->rbtnNut);
        ASSERT_NE(nut, nullptr);
        ASSERT_NE(nut->actionInterface(), nullptr);
        nut->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    ASSERT_EQ(form->rbtnNut->Checked(), row.nut);

    // The kinds are radio buttons, named by their captions, and exactly one is checked.
    for (const TRadioButton* r : {form->rbtnBolt, form->rbtnNut}) {
        QAccessibleInterface* radio = Of(r);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->role(), QAccessible::RadioButton) << r->Name();
        EXPECT_EQ(radio->text(QAccessible::Name), Q(r->Caption().c_str())) << r->Name();
        EXPECT_TRUE(radio->state().checkable) << r->Name();
        EXPECT_EQ(bool(radio->state().checked), r->Checked()) << r->Name();
    }

    // Each edit is labelled by its label and named by the kind's caption.
    struct EditRow { const TLabeledEdit* edit; const char16_t* caption; };
    for (const EditRow& e : {EditRow{form->leditM, u"M"}, EditRow{form->leditD, row.labelD},
                             EditRow{form->leditH, row.labelH}}) {
        QAccessibleInterface* edit = Of(e.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->role(), QAccessible::EditableText) << e.edit->Name();
        EXPECT_EQ(edit->text(QAccessible::Name), Q(e.caption)) << e.edit->Name();
        const auto labels = edit->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1) << e.edit->Name();
        EXPECT_EQ(labels.first().first->object(), QtLabelOf(*e.edit)) << e.edit->Name();
        EXPECT_EQ(labels.first().first->text(QAccessible::Name), Q(e.caption)) << e.edit->Name();
    }

    QAccessibleInterface* box = Of(form->cboxTapSize);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Description), Q(u"ネジ呼び寸法"));

    // The drawing on show is a picture named for the kind; the other one is hidden.
    QAccessibleInterface* shown = Of(row.nut ? form->Image2 : form->Image1);
    QAccessibleInterface* hidden = Of(row.nut ? form->Image1 : form->Image2);
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(shown->role(), QAccessible::Graphic);
    EXPECT_EQ(shown->text(QAccessible::Name), Q(row.drawing));
    EXPECT_FALSE(shown->state().invisible);
    EXPECT_TRUE(hidden->state().invisible);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AccessibleKinds,
    ::testing::Values(KindRow{"Bolt", false, u"ボルト頭直径 \uFF24", u"ボルト頭高さ \uFF28", u"ボルトの寸法図"},
                      KindRow{"Nut", true, u"ナット幅 \uFF24", u"ナット厚さ \uFF28", u"ナットの寸法図"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
