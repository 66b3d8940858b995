// The main window's behaviour, driven only through the controls' user-input calls.
#include "forms/Quorvel_.h"
#include "data/TapSizeTable.h"
#include "support/FakeBackend.h"
#include "support/StandardSizes.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test gets a fresh application with a fake backend and the created form, but the window is
// only shown when a test calls Show, so CreatedState sees the form before any activation.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fake backend records each message box it is asked to show into the fixture's boxes
        // vector, which the throwing-handler test reads. fake keeps a raw pointer because the
        // backend's ownership moves into app on the next line.
        auto backend = std::make_unique<TFakeBackend>(boxes);
        fake = backend.get();
        app.SetBackend(std::move(backend));
        app.Initialize();
        app.CreateForm(form);
    }

    // Shows the window: the focus enters it and it is activated.
    void Show() { app.Run(); }

    // Compares the edits in M, D, H order, and appends where to each failure message so that a
    // loop can tell which size and kind failed.
    void ExpectEdits(const char16_t* m, const char16_t* d, const char16_t* h, const std::string& where = "")
    {
        EXPECT_EQ(form->leditM->Text(), UnicodeString(m)) << where;
        EXPECT_EQ(form->leditD->Text(), UnicodeString(d)) << where;
        EXPECT_EQ(form->leditH->Text(), UnicodeString(h)) << where;
    }

    // Members are destroyed in reverse order, so boxes outlives app and with it the backend that
    // writes into boxes.
    std::vector<TShownBox> boxes;
    TFakeBackend* fake = nullptr;
    TApplication app{u"/opt/neji/NejiKikaku"};
    TQuorvel_Form1* form = nullptr;
};

TEST_F(MainWindow, CreatedState)
{
    EXPECT_TRUE(form->rbtnBolt->Checked());
    EXPECT_FALSE(form->rbtnNut->Checked());
    EXPECT_FALSE(form->Image1->Visible());
    EXPECT_FALSE(form->Image2->Visible());
    // Until the user picks an entry, the box shows its placeholder text and no item is chosen
    // (index -1).
    EXPECT_EQ(form->cboxTapSize->Text(), UnicodeString(u"-ネジ呼び寸法"));
    EXPECT_EQ(form->cboxTapSize->ItemIndex(), -1);
    ExpectEdits(u"", u"", u"");
    EXPECT_EQ(form->leditM->EditLabel().Caption, UnicodeString(u"M"));
    EXPECT_EQ(form->leditD->EditLabel().Caption, UnicodeString(u"D"));
    EXPECT_EQ(form->leditH->EditLabel().Caption, UnicodeString(u"H"));
    // The table is only built on activation, so before Show it is null and its count is zero.
    EXPECT_EQ(form->TapSizeTable, nullptr);
    EXPECT_EQ(form->TapSizeCount, 0);
    EXPECT_EQ(form->CurrentSize.M, 0);
    EXPECT_EQ(form->CurrentSize.BoltD, 0);
    EXPECT_EQ(form->CurrentSize.NutH, 0);
    EXPECT_EQ(app.MainForm(), form);
}

TEST_F(MainWindow, ActivationBuildsTheTableAndShowsTheBolt)
{
    Show();
    EXPECT_EQ(form->ActiveControl(), form->rbtnBolt);
    ASSERT_NE(form->TapSizeTable, nullptr);
    // The table has 17 rows; index 16 is the last, and its M is 64.
    EXPECT_EQ(form->TapSizeCount, 17);
    EXPECT_EQ(form->TapSizeTable[16].M, 64);
    EXPECT_TRUE(form->Image1->Visible());
    EXPECT_FALSE(form->Image2->Visible());
    EXPECT_EQ(form->leditD->EditLabel().Caption, UnicodeString(u"ボルト頭直径 \uFF24"));
    EXPECT_EQ(form->leditH->EditLabel().Caption, UnicodeString(u"ボルト頭高さ \uFF28"));
    ExpectEdits(u"", u"", u"");  // activation does not touch the edits

    // Only the first activation raises OnActivate; coming back to the window does not.
    form->TapSizeTable[0].M = 99;
    // The row was set to 99 as a marker. If UserActivated had rebuilt the table, the row would
    // hold its standard value again.
    form->UserActivated();
    EXPECT_EQ(form->TapSizeTable[0].M, 99);
}

TEST_F(MainWindow, FurtherActivationRebuildsTheTableAndKeepsTheEdits)
{
    Show();
    form->cboxTapSize->UserChoose(5);
    form->rbtnNut->UserClick();
    // NutD -1 marks the old table. Calling FormActivate directly, as a second OnActivate would,
    // must rebuild the table from the constants, so the row reads 17 again. The chosen size index
    // 5 and the nut kind stay, so the edits show 10, 17, 8.
    form->TapSizeTable[5].NutD = -1;  // marks the old table
    form->FormActivate(form);  // the old table is released; the leak checker would see it
    ASSERT_NE(form->TapSizeTable, nullptr);
    EXPECT_EQ(form->TapSizeCount, 17);
    EXPECT_EQ(form->TapSizeTable[5].NutD, 17);
    EXPECT_TRUE(form->Image2->Visible());
    EXPECT_EQ(form->leditD->EditLabel().Caption, UnicodeString(u"ナット幅 \uFF24"));
    ExpectEdits(u"10", u"17", u"8");
    EXPECT_EQ(form->CurrentSize.M, 10);
}

TEST_F(MainWindow, KindSwitchSwapsDrawingLabelsAndValues)
{
    Show();
    // The entry is looked up by its name rather than by a fixed index, so the test does not depend
    // on the list's order.
    form->cboxTapSize->UserChoose(form->cboxTapSize->Items().IndexOf(u"M10×1.5"));
    ExpectEdits(u"10", u"16", u"10");

    form->rbtnNut->UserClick();
    EXPECT_TRUE(form->rbtnNut->Checked());
    EXPECT_FALSE(form->rbtnBolt->Checked());
    EXPECT_TRUE(form->Image2->Visible());
    EXPECT_FALSE(form->Image1->Visible());
    EXPECT_EQ(form->leditD->EditLabel().Caption, UnicodeString(u"ナット幅 \uFF24"));
    EXPECT_EQ(form->leditH->EditLabel().Caption, UnicodeString(u"ナット厚さ \uFF28"));
    EXPECT_EQ(form->leditM->EditLabel().Caption, UnicodeString(u"M"));
    ExpectEdits(u"10", u"17", u"8");

    form->rbtnBolt->UserClick();
    EXPECT_TRUE(form->Image1->Visible());
    EXPECT_FALSE(form->Image2->Visible());
    ExpectEdits(u"10", u"16", u"10");
}

// Every size of the list, chosen in the box, shows the standards' values for both kinds.
TEST_F(MainWindow, EverySizeShowsTheStandardsValuesForBothKinds)
{
    Show();
    // Each pass clicks Bolt before choosing the size, so the size is looked up for the bolt kind
    // first; clicking Nut then shows the same row's nut values.
    for (const TStandardSize& s : kStandardSizes) {
        const std::string where = UnicodeString(s.Name).ToUtf8();
        const int index = form->cboxTapSize->Items().IndexOf(s.Name);
        ASSERT_GE(index, 0) << where << " is not in the size list";
        form->rbtnBolt->UserClick();
        form->cboxTapSize->UserChoose(index);
        ExpectEdits(s.M, s.BoltD, s.BoltH, where + ", bolt");
        form->rbtnNut->UserClick();
        ExpectEdits(s.M, s.NutD, s.NutH, where + ", nut");
    }
}

// The layout's size names and the table's rows match one to one: each name's key has exactly
// one row, and each row is named by exactly one entry.
TEST_F(MainWindow, TheSizeListNamesEveryRowOfTheTableOnce)
{
    // No Show is needed here: the items come from the layout, and TapSizeConstants gives the rows
    // without the form's table.
    const TStrings& items = form->cboxTapSize->Items();
    const auto rows = TapSizeConstants();
    ASSERT_EQ(static_cast<size_t>(items.Count()), rows.size());
    for (int i = 0; i < items.Count(); ++i) {
        // TapSizeKey turns a name into the M value used as the row key; count_if counts the rows
        // with that key, which must be exactly one.
        const std::int32_t key = TapSizeKey(items[i]);
        const auto named = std::count_if(rows.begin(), rows.end(), [&](const TTapSizeEntry& r) { return r.M == key; });
        EXPECT_EQ(named, 1) << items[i] << " (key " << key << ")";
    }
    // The reverse direction catches a row that no name reaches, which the first loop cannot see.
    for (const TTapSizeEntry& row : rows) {
        int names = 0;
        for (int i = 0; i < items.Count(); ++i) names += TapSizeKey(items[i]) == row.M;
        EXPECT_EQ(names, 1) << "M" << row.M;
    }
}

TEST_F(MainWindow, KindClickBeforeAnySizeShowsZeros)
{
    Show();
    form->rbtnNut->UserClick();
    // With no size chosen, CurrentSize is still all zero, so switching kind writes "0" into each
    // edit instead of leaving them blank.
    ExpectEdits(u"0", u"0", u"0");
}

TEST_F(MainWindow, ClickingTheCheckedButtonChangesNothing)
{
    Show();
    form->leditD->UserEditText(u"typed");
    form->rbtnBolt->UserClick();
    // The typed text survives, which shows that clicking the already checked button does not run
    // the lookup again.
    EXPECT_EQ(form->leditD->Text(), UnicodeString(u"typed"));  // no ShowDimensions ran
    EXPECT_TRUE(form->rbtnBolt->Checked());
}

TEST_F(MainWindow, TextTypedIntoAnEditIsOverwrittenByTheNextLookup)
{
    Show();
    form->cboxTapSize->UserChoose(0);
    form->leditM->UserEditText(u"99");
    form->leditH->UserEditText(u"abc");
    form->rbtnNut->UserClick();
    ExpectEdits(u"3", u"5.5", u"2.4");
}

TEST_F(MainWindow, ArrowKeysInTheClosedBoxChooseNeighbours)
{
    Show();
    TComboBox& box = *form->cboxTapSize;
    // From index -1, stepping up stays at -1, while stepping down picks entry 0, M3×0.5.
    box.UserStep(-1);  // nothing chosen yet: Up does nothing
    EXPECT_EQ(box.ItemIndex(), -1);
    box.UserStep(+1);
    EXPECT_EQ(box.Text(), UnicodeString(u"M3×0.5"));
    ExpectEdits(u"3", u"5.5", u"3");
    box.UserStep(+1);
    ExpectEdits(u"4", u"7", u"4");
    box.UserStep(-1);
    box.UserStep(-1);  // stays on the first entry
    EXPECT_EQ(box.ItemIndex(), 0);
    // Twenty steps down from entry 1 stop at index 16, the last entry, instead of wrapping around.
    for (int i = 0; i < 20; ++i) box.UserStep(+1);
    EXPECT_EQ(box.ItemIndex(), 16);
    ExpectEdits(u"64", u"96", u"64");
}

TEST_F(MainWindow, ArrowKeysOnTheKindButtonsSwitchKind)
{
    Show();
    form->cboxTapSize->UserChoose(4);
    // UserArrow returns the button the arrow moved to, and checking it runs the lookup for size
    // index 4 (M8) with the nut kind.
    TRadioButton* target = form->rbtnBolt->UserArrow(+1);
    EXPECT_EQ(target, form->rbtnNut);
    EXPECT_TRUE(form->rbtnNut->Checked());
    EXPECT_EQ(form->ActiveControl(), form->rbtnNut);
    ExpectEdits(u"8", u"13", u"6.5");
    EXPECT_EQ(form->rbtnNut->UserArrow(+1), form->rbtnBolt);  // wraps around
    ExpectEdits(u"8", u"13", u"8");
}

TEST_F(MainWindow, OnlyTheCheckedKindButtonIsATabStop)
{
    Show();
    // Only the checked kind button is a tab stop, so the tab order runs from Bolt through the box
    // and the three edits and back to Bolt. Once Nut is checked, it takes Bolt's place, and
    // Shift+Tab from it reaches H.
    EXPECT_EQ(form->FindNextControl(nullptr, true), form->rbtnBolt);
    std::vector<TWinControl*> order;
    TWinControl* c = form->rbtnBolt;
    for (int i = 0; i < 5; ++i) order.push_back(c = form->FindNextControl(c, true));
    const std::vector<TWinControl*> expected = {form->cboxTapSize, form->leditM, form->leditD, form->leditH,
                                                form->rbtnBolt};
    EXPECT_EQ(order, expected);

    form->rbtnNut->UserClick();
    EXPECT_FALSE(form->rbtnBolt->TabStop());
    EXPECT_TRUE(form->rbtnNut->TabStop());
    EXPECT_EQ(form->FindNextControl(nullptr, true), form->rbtnNut);
    EXPECT_EQ(form->FindNextControl(form->rbtnNut, false), form->leditH);
}

TEST_F(MainWindow, ClosingReleasesTheTableAndEndsTheApplication)
{
    Show();
    ASSERT_NE(form->TapSizeTable, nullptr);
    // Close returns true. It frees the table (null, count zero), terminates the application and
    // asks the backend to quit exactly once.
    EXPECT_TRUE(form->Close());
    EXPECT_EQ(form->TapSizeTable, nullptr);
    EXPECT_EQ(form->TapSizeCount, 0);
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(fake->QuitCalls, 1);
}

TEST_F(MainWindow, AHandlerThatThrowsLeavesTheValuesAndTheWindowWorking)
{
    Show();
    form->cboxTapSize->UserChoose(5);
    const TNotifyEvent original = form->cboxTapSize->OnChange;
    // The throwing handler stands in for the real one. The exception is reported in a single error
    // box titled Nejikikaku, with a full stop added to its text, and the edits keep size 5's
    // values because no lookup ran.
    form->cboxTapSize->OnChange = [](TObject*) { throw Exception(u"メモリが足りません"); };
    form->cboxTapSize->UserChoose(6);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Title, UnicodeString(u"Nejikikaku"));
    EXPECT_EQ(boxes[0].Text, UnicodeString(u"メモリが足りません."));
    EXPECT_EQ(boxes[0].Kind, TMessageKind::Error);
    ExpectEdits(u"10", u"16", u"10");

    form->cboxTapSize->OnChange = original;
    // With the real handler restored, choosing index 7 shows M14, which proves the window still
    // works after the exception.
    form->cboxTapSize->UserChoose(7);
    ExpectEdits(u"14", u"21", u"14");
}

}  // namespace
