// The controls' own rules, without a form layout or a display.
#include "platform/ComboBox.h"
#include "platform/Form.h"
#include "platform/Image.h"
#include "platform/LabeledEdit.h"
#include "platform/Panel.h"
#include "platform/RadioButton.h"

#include <gtest/gtest.h>

namespace {

// A form with a panel holding three radio buttons and a combo box.
struct TTestForm : TForm {
    // Sets tab orders 0 to 3: the three radio buttons, then the combo box. Arrow moves and the
    // count of four panel children rely on this order.
    TTestForm()
    {
        // Adopt gives each control to the form and returns a plain pointer, so the fields below
        // never own what they point to.
        panel = Adopt(std::make_unique<TPanel>());
        panel->SetParent(this);
        for (int i = 0; i < 3; ++i) {
            radios[i] = Adopt(std::make_unique<TRadioButton>());
            radios[i]->SetParent(panel);
            radios[i]->SetTabOrder(i);
            // Checks the sender and appends the button's index, so tests see which buttons raised
            // OnClick and in what order.
            radios[i]->OnClick = [this, i](TObject* sender) {
                EXPECT_EQ(sender, radios[i]);
                clicks.push_back(i);
            };
        }
        combo = Adopt(std::make_unique<TComboBox>());
        combo->SetParent(panel);
        combo->SetTabOrder(3);
        TStrings items;
        // The last two entries differ only in case, to show that completion ignores case and takes
        // the earlier entry.
        for (const char16_t* s : {u"M3×0.5", u"M4×0.7", u"M10×1.5", u"M12×1.75", u"Ab", u"aB"}) items.Add(s);
        combo->SetItems(items);
        combo->OnChange = [this](TObject*) { ++changes; };
    }
    TPanel* panel;
    TRadioButton* radios[3];
    TComboBox* combo;
    // changes counts OnChange calls; tests reset it to isolate one step.
    std::vector<int> clicks;
    int changes = 0;
};

TEST(RadioButton, ClickChecksAndUnchecksSiblings)
{
    TTestForm f;
    f.radios[0]->SetChecked(true);
    EXPECT_EQ(f.clicks, std::vector<int>{0});  // checking in code clicks too
    // A user click unchecks the siblings under the same panel, and only the newly checked button
    // raises OnClick.
    f.radios[2]->UserClick();
    EXPECT_FALSE(f.radios[0]->Checked());
    EXPECT_FALSE(f.radios[1]->Checked());
    EXPECT_TRUE(f.radios[2]->Checked());
    EXPECT_EQ(f.clicks, (std::vector<int>{0, 2}));  // the button turned off raised nothing

    f.radios[2]->UserClick();  // already checked: nothing
    EXPECT_EQ(f.clicks, (std::vector<int>{0, 2}));
    EXPECT_TRUE(f.radios[2]->TabStop());
    EXPECT_FALSE(f.radios[0]->TabStop());

    f.radios[2]->SetChecked(false);  // unchecking raises nothing
    EXPECT_EQ(f.clicks, (std::vector<int>{0, 2}));
}

TEST(RadioButton, ButtonsUnderOtherParentsAreIndependent)
{
    TTestForm f;
    // Parented to the form, not the panel, this button is its own group and stays checked when a
    // panel button is clicked.
    auto* other = f.Adopt(std::make_unique<TRadioButton>());
    other->SetParent(&f);
    other->SetChecked(true);
    f.radios[1]->UserClick();
    EXPECT_TRUE(other->Checked());
    EXPECT_TRUE(f.radios[1]->Checked());
}

TEST(RadioButton, ArrowsMoveInTabOrderSkippingHiddenButtons)
{
    TTestForm f;
    f.radios[0]->UserClick();
    // With button 1 hidden, arrows skip it and wrap at the ends; each move checks its target and
    // so adds a click.
    f.radios[1]->SetVisible(false);
    EXPECT_EQ(f.radios[0]->UserArrow(+1), f.radios[2]);
    EXPECT_TRUE(f.radios[2]->Checked());
    EXPECT_EQ(f.ActiveControl(), f.radios[2]);
    EXPECT_EQ(f.radios[2]->UserArrow(+1), f.radios[0]);
    EXPECT_EQ(f.radios[0]->UserArrow(-1), f.radios[2]);
    EXPECT_EQ(f.clicks, (std::vector<int>{0, 2, 0, 2}));
}

TEST(RadioButton, NoEventWhileLoading)
{
    TTestForm f;
    // Loading suppresses OnClick but not the check itself, which stays after loading ends.
    f.SetLoading(true);
    f.radios[1]->SetChecked(true);
    f.SetLoading(false);
    EXPECT_TRUE(f.clicks.empty());
    EXPECT_TRUE(f.radios[1]->Checked());
}

TEST(ComboBox, CompletionSelectsTheRestAndFiresOnlyForANewChoice)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // Completion ignores case and keeps the typed "m", appending entry 0's rest "3×0.5" selected
    // (start 1, length 5); the new choice fires once.
    c.UserType(u"m");
    EXPECT_EQ(c.Text(), UnicodeString(u"m3×0.5"));
    EXPECT_EQ(c.ItemIndex(), 0);
    EXPECT_EQ(c.SelStart(), 1);
    EXPECT_EQ(c.SelLength(), 5);
    EXPECT_EQ(f.changes, 1);

    // "m3" still begins the chosen entry: the text follows what was typed, no OnChange.
    c.UserType(u"3");
    EXPECT_EQ(c.Text(), UnicodeString(u"m3×0.5"));
    EXPECT_EQ(c.SelStart(), 2);
    EXPECT_EQ(c.SelLength(), 4);
    EXPECT_EQ(f.changes, 1);

    // A character that begins no entry is inserted as usual and fires.
    c.UserType(u"7");
    EXPECT_EQ(c.Text(), UnicodeString(u"m37"));
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(c.SelLength(), 0);
    EXPECT_EQ(f.changes, 2);
}

TEST(ComboBox, FirstEntryInListOrderWinsWithoutRegardToCase)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // Entries 4 "Ab" and 5 "aB" both begin with "a"; entry 4 comes first, giving "a" plus its rest
    // "b".
    c.UserType(u"a");
    EXPECT_EQ(c.Text(), UnicodeString(u"ab"));
    EXPECT_EQ(c.ItemIndex(), 4);
    c.UserType(u"B");  // "aB" equals entry 5 exactly but entry 4 comes first
    EXPECT_EQ(c.Text(), UnicodeString(u"aB"));
    EXPECT_EQ(c.ItemIndex(), 4);
    EXPECT_EQ(f.changes, 1);
}

TEST(ComboBox, TypingInTheMiddleUsesTheWholeText)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // With the caret after "M", typing "1" gives "M12"; completion uses that whole text, selecting
    // "×1.75" (start 3, length 5).
    c.SetText(u"M2");
    c.UserSelect(1, 0);
    c.UserType(u"1");  // "M12" begins entry 3
    EXPECT_EQ(c.Text(), UnicodeString(u"M12×1.75"));
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(c.SelLength(), 5);
    EXPECT_EQ(c.ItemIndex(), 3);
}

TEST(ComboBox, BackspaceAndDelete)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    struct Case {
        const char16_t* text; int selStart; int selLength; bool backspace;
        const char16_t* expected; int caret; int changes;
    };
    // With a selection the key removes it ("0×1.5" out of "M10×1.5"), otherwise one character
    // beside the caret; a key with nothing to remove fires nothing.
    const Case cases[] = {
        {u"M10×1.5", 2, 5, true, u"M1", 2, 1},
        {u"M1", 2, 0, true, u"M", 1, 1},
        {u"M1", 0, 0, true, u"M1", 0, 0},      // nothing before the caret
        {u"a😀", 3, 0, true, u"a", 1, 1},        // a surrogate pair goes as one character
        {u"M10", 0, 1, false, u"10", 0, 1},
        {u"M10", 3, 0, false, u"M10", 3, 0},   // nothing after the caret
        {u"😀b", 0, 0, false, u"b", 0, 1},
    };
    for (const auto& k : cases) {
        c.SetText(k.text);
        c.UserSelect(k.selStart, k.selLength);
        // Reset per row, since the previous row's key may have fired.
        f.changes = 0;
        if (k.backspace) c.UserBackspace(); else c.UserDelete();
        EXPECT_EQ(c.Text(), UnicodeString(k.expected)) << UnicodeString(k.text);
        EXPECT_EQ(c.SelStart(), k.caret) << UnicodeString(k.text);
        EXPECT_EQ(f.changes, k.changes) << UnicodeString(k.text);
    }
}

TEST(ComboBox, ChoosingAndStepping)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.UserChoose(2);
    EXPECT_EQ(c.Text(), UnicodeString(u"M10×1.5"));
    EXPECT_EQ(c.ItemIndex(), 2);
    EXPECT_EQ(f.changes, 1);
    c.UserChoose(2);  // choosing the chosen entry again still reports the choice
    EXPECT_EQ(f.changes, 2);
    // Indexes outside the six entries are ignored and fire nothing.
    c.UserChoose(99);
    c.UserChoose(-1);
    EXPECT_EQ(f.changes, 2);
    // The step from 2 to 3 fires, the third change; SetItemIndex fires nothing, nor does a step
    // past the last entry.
    c.UserStep(+1);
    EXPECT_EQ(c.ItemIndex(), 3);
    c.SetItemIndex(5);
    c.UserStep(+1);  // already the last entry
    EXPECT_EQ(f.changes, 3);
}

TEST(ComboBox, SettersDoNotFire)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // SetText picks only an entry it equals exactly; a prefix such as "M4" gives -1.
    c.SetText(u"M4×0.7");
    EXPECT_EQ(c.ItemIndex(), 1);  // the text is an entry
    c.SetText(u"M4");
    EXPECT_EQ(c.ItemIndex(), -1);
    c.SetItemIndex(3);
    EXPECT_EQ(c.Text(), UnicodeString(u"M12×1.75"));
    c.SetItemIndex(-1);
    EXPECT_EQ(c.Text(), UnicodeString(u""));
    EXPECT_EQ(f.changes, 0);
}

TEST(ComboBox, TheTextNeverGrowsBeyondMaxLength)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // The paste is cut to MaxLength and fires once; an edited text with caret 40000 is cut too,
    // its caret clamped to the new end.
    const std::u16string big(40000, u'7');
    c.UserPaste(UnicodeString(big));
    EXPECT_EQ(c.Text().Length(), c.MaxLength());
    EXPECT_EQ(f.changes, 1);
    c.UserType(u"8");  // full: refused
    EXPECT_EQ(c.Text().Length(), c.MaxLength());
    EXPECT_EQ(f.changes, 1);
    c.UserEditText(UnicodeString(big), 40000);
    EXPECT_EQ(c.Text().Length(), c.MaxLength());
    EXPECT_EQ(c.SelStart(), c.MaxLength());
}

TEST(ComboBox, LimitAndLineBreaksNeverSplitOrLeakIn)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    // A surrogate pair that would straddle the limit is left out whole.
    const std::u16string almost(static_cast<size_t>(c.MaxLength()) - 1, u'a');
    c.UserPaste(UnicodeString(almost + u"\U0001F600"));
    EXPECT_EQ(c.Text().Length(), c.MaxLength() - 1);
    c.SetText(UnicodeString(almost + u"\U0001F600"));
    EXPECT_EQ(c.Text().Length(), c.MaxLength() - 1);
    c.UserEditText(UnicodeString(almost + u"\U0001F600"), c.MaxLength() + 1);
    EXPECT_EQ(c.Text().Length(), c.MaxLength() - 1);

    // Text dropped into the edit widget itself arrives as a whole new text: a single line.
    c.SetText(u"M1");
    f.changes = 0;
    // Everything from the first line break on is dropped, leaving "M12" with caret 3 and one
    // OnChange.
    c.UserEditText(u"M12\nsecond line", 14);
    EXPECT_EQ(c.Text(), UnicodeString(u"M12"));
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(f.changes, 1);
    c.UserEditText(u"M12\r\n", 5);  // the same text once cut: no change to report
    EXPECT_EQ(f.changes, 1);
}

TEST(ComboBox, NewItemsChooseByTheText)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.UserChoose(1);
    TStrings other;
    other.Add(u"X");
    other.Add(u"Y");
    other.Add(u"M4×0.7");
    // New items reselect by text: "M4×0.7", chosen at 1, is now found at 2; a list lacking it
    // gives -1 but keeps the text.
    c.SetItems(other);
    EXPECT_EQ(c.ItemIndex(), 2);  // not the old position 1
    TStrings none;
    none.Add(u"X");
    c.SetItems(none);
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_EQ(c.Text(), UnicodeString(u"M4×0.7"));
}

TEST(ComboBox, SelectionIsClampedToTheText)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.SetText(u"abc");
    // Clamped to the 3-character text: (-5, 100) becomes (0, 3) and (10, 1) becomes (3, 0).
    c.UserSelect(-5, 100);
    EXPECT_EQ(c.SelStart(), 0);
    EXPECT_EQ(c.SelLength(), 3);
    c.UserSelect(10, 1);
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(c.SelLength(), 0);
}

TEST(LabeledEdit, LabelStandsAboveAndFollowsItsCaption)
{
    TTestForm f;
    auto* e = f.Adopt(std::make_unique<TLabeledEdit>());
    e->SetParent(f.panel);
    TFont font;
    font.Height = -20;
    f.panel->SetFont(font);
    e->SetBounds(320, 96, 150, 32);
    e->SetLabelCaption(u"D");
    const TBoundLabel first = e->EditLabel();
    EXPECT_EQ(first.Left, 320);
    // The label keeps the edit's left edge and ends 3 above its top; a longer caption widens it
    // but leaves its top, and so its height, unchanged.
    EXPECT_EQ(first.Top, 96 - first.Height - 3);
    EXPECT_GT(first.Width, 0);
    e->SetLabelCaption(u"ボルト頭直径 \uFF24");
    EXPECT_GT(e->EditLabel().Width, first.Width);
    EXPECT_EQ(e->EditLabel().Top, first.Top);
}

TEST(Control, FontComesFromTheParentUntilSetApart)
{
    TTestForm f;
    TFont big;
    big.Height = -20;
    f.panel->SetFont(big);
    // While ParentFont holds, the combo takes the panel's font.
    EXPECT_EQ(f.combo->Font().Height, -20);
    EXPECT_TRUE(f.combo->ParentFont());
    TFont small;
    small.Height = -9;
    // Setting the combo's own font clears ParentFont, after which the panel's font no longer
    // reaches it.
    f.combo->SetFont(small);
    EXPECT_FALSE(f.combo->ParentFont());
    f.panel->SetFont(big);
    EXPECT_EQ(f.combo->Font().Height, -9);
}

TEST(Image, AutoSizeTakesThePicturesSize)
{
    struct TFixed : TGraphic {
        int Width() const override { return 30; }
        int Height() const override { return 20; }
        const TPixelImage& Pixels() const override { return pixels; }
        TPixelImage pixels;
    };
    TImage image;
    image.SetBounds(1, 2, 100, 100);
    image.SetPicture(std::make_shared<TFixed>());
    // Without AutoSize the bounds stay 100 wide; turning it on takes the picture's 30 by 20 and
    // keeps the left edge at 1.
    EXPECT_EQ(image.Width(), 100);
    image.SetAutoSize(true);
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.Left(), 1);
}

TEST(Component, OwnerReleasesInReverseOrderAndControlsLeaveTheirParent)
{
    auto f = std::make_unique<TTestForm>();
    // Three radio buttons and the combo box; destroying the form while a child has focus checks
    // that release never touches freed controls.
    EXPECT_EQ(f->panel->Controls().size(), 4u);
    f->radios[1]->SetFocus();
    EXPECT_EQ(f->ActiveControl(), f->radios[1]);
    f.reset();  // the sanitizer build sees any dangling access here
}

}  // namespace
