// The controls' own rules, without a form layout or a display.
#include "base/Exception.h"
#include "base/NumberFormat.h"
#include "support/FakeBackend.h"
#include "ui/Application.h"
#include "ui/ComboBox.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Input.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// A form with a panel holding three radio buttons and a combo box.
struct TTestForm : TForm {
    TTestForm()
    {
        panel = Adopt(std::make_unique<TPanel>());
        panel->SetParent(this);
        for (int i = 0; i < 3; ++i) {
            radios[i] = Adopt(std::make_unique<TRadioButton>());
            radios[i]->SetParent(panel);
            radios[i]->SetTabOrder(i);
            radios[i]->OnClick = [this, i](TObject* sender) {
                EXPECT_EQ(sender, radios[i]);
                clicks.push_back(i);
            };
        }
        combo = Adopt(std::make_unique<TComboBox>());
        combo->SetParent(panel);
        combo->SetTabOrder(3);
        TStrings items;
        for (const char16_t* s : {u"M3×0.5", u"M4×0.7", u"M10×1.5", u"M12×1.75", u"Ab", u"aB"}) items.Add(s);
        combo->SetItems(items);
        combo->OnChange = [this](TObject*) { ++changes; };
    }
    TPanel* panel;
    TRadioButton* radios[3];
    TComboBox* combo;
    std::vector<int> clicks;
    int changes = 0;
};

TEST(RadioButton, ClickChecksAndUnchecksSiblings)
{
    TTestForm f;
    f.radios[0]->SetChecked(true);
    EXPECT_EQ(f.clicks, std::vector<int>{0});  // checking in code clicks too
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
    f.radios[1]->SetVisible(false);
    EXPECT_EQ(f.radios[0]->UserArrow(+1), f.radios[2]);
    EXPECT_TRUE(f.radios[2]->Checked());
    EXPECT_EQ(f.ActiveControl(), f.radios[2]);
    EXPECT_EQ(f.radios[2]->UserArrow(+1), f.radios[0]);
    EXPECT_EQ(f.radios[0]->UserArrow(-1), f.radios[2]);
    EXPECT_EQ(f.clicks, (std::vector<int>{0, 2, 0, 2}));
}

TEST(RadioButton, ArrowKeysGoToThePreviousOrNextButton)
{
    struct TCase {
        TArrowKey Key;
        int Target;  // from the middle button
    };
    for (const TCase c : {TCase{TArrowKey::Left, 0}, TCase{TArrowKey::Up, 0}, TCase{TArrowKey::Right, 2},
                          TCase{TArrowKey::Down, 2}}) {
        SCOPED_TRACE(static_cast<int>(c.Key));
        TTestForm f;
        f.radios[1]->UserClick();
        EXPECT_EQ(f.radios[1]->UserArrow(c.Key), f.radios[c.Target]);
        EXPECT_TRUE(f.radios[c.Target]->Checked());
    }
}

// Records what a control told its peer.
struct TChangeLog : TControlPeer {
    explicit TChangeLog(std::vector<TChange>& log) : Log(log) {}
    void Changed(TChange what) override { Log.push_back(what); }
    std::vector<TChange>& Log;
};

TEST(RadioButton, RedrawGroupReachesEverySiblingButtonOnly)
{
    TTestForm f;
    std::vector<TChange> logs[3], comboLog;
    for (int i = 0; i < 3; ++i) f.radios[i]->SetPeer(std::make_unique<TChangeLog>(logs[i]));
    f.combo->SetPeer(std::make_unique<TChangeLog>(comboLog));
    f.radios[0]->RedrawGroup();
    for (const auto& log : logs) EXPECT_EQ(log, (std::vector<TChange>{TChange::Checked, TChange::TabStop}));
    EXPECT_TRUE(comboLog.empty());
    for (TRadioButton* r : f.radios) r->SetPeer(nullptr);
    f.combo->SetPeer(nullptr);
}

TEST(RadioButton, NoEventWhileLoading)
{
    TTestForm f;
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
    c.UserChoose(99);
    c.UserChoose(-1);
    EXPECT_EQ(f.changes, 2);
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
    c.UserEditText(u"M12\nsecond line", 14);
    EXPECT_EQ(c.Text(), UnicodeString(u"M12"));
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(f.changes, 1);
    c.UserEditText(u"M12\r\n", 5);  // the same text once cut: no change to report
    EXPECT_EQ(f.changes, 1);
}

// Text dropped, or pasted by the edit widget's own menu or middle button, arrives as the
// widget's whole new text: only what it inserted is cut at its first line break.
TEST(ComboBox, EditsByTheWidgetCutOnlyTheInsertedTextAtItsLineBreak)
{
    struct Case {
        const char* name;
        const char16_t* before;
        int selStart, selLength;  // where the widget inserted
        const char16_t* after;    // the widget's text
        int caret;                // the widget's caret
        const char16_t* text;     // what the box then holds
        int selStartAfter;
    };
    const Case cases[] = {
        {"two lines after the M", u"M10×1.5", 1, 0, u"Mabc\ndef10×1.5", 8, u"Mabc10×1.5", 4},
        {"the caret reported after the first line", u"M10×1.5", 1, 0, u"Mabc\ndef10×1.5", 4, u"Mabc10×1.5", 4},
        {"CR LF in place of a selection", u"M10×1.5", 1, 2, u"M1\r\n2×1.5", 4, u"M1×1.5", 2},
        {"a break first: nothing inserted", u"M10", 3, 0, u"M10\nx", 5, u"M10", 3},
        {"inserted where the text repeats", u"aaaa", 2, 0, u"aaX\nYaa", 5, u"aaXaa", 3},
        {"one line: the widget's caret stays", u"M10", 1, 0, u"M610", 1, u"M610", 1},
        {"at the start, into an empty box", u"", 0, 0, u"M8\n9", 4, u"M8", 2},
        // The widget's text may differ from the box's in half of a pair only: the half that
        // is left alone goes, the pair the box held is not split.
        {"a low half that lost its high one", u"M\U0001F529", 1, 0, u"M\xDD29", 1, u"M", 1},
        {"another low half after a kept high one", u"a\U0001F529", 1, 0, u"a\xD83D\xDD2A", 3, u"a\U0001F52A", 3},
        {"the widget's caret between the halves of a pair", u"ab", 2, 0, u"\U0001F529H", 1, u"\U0001F529H", 0},
    };
    for (const Case& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetText(c.before);
        box.UserSelect(c.selStart, c.selLength);
        box.UserEditText(c.after, c.caret);
        EXPECT_EQ(box.Text(), UnicodeString(c.text)) << c.name;
        EXPECT_EQ(box.SelStart(), c.selStartAfter) << c.name;
        EXPECT_EQ(box.SelLength(), 0) << c.name;
        EXPECT_EQ(f.changes, box.Text() == UnicodeString(c.before) ? 0 : 1) << c.name;
    }

    // The inserted text is cut to the room the rest leaves, and the rest stays whole.
    TTestForm f;
    TComboBox& box = *f.combo;
    const std::u16string rest(static_cast<size_t>(box.MaxLength()) - 4, u'x');
    box.SetText(UnicodeString(std::u16string(u"M1").append(rest)));
    box.UserEditText(UnicodeString(std::u16string(u"M").append(10, u'7').append(u"1").append(rest)), 11);
    EXPECT_EQ(box.Text(), UnicodeString(std::u16string(u"M771").append(rest)));
    EXPECT_EQ(box.SelStart(), 3);
}

// A peer that records what it is told, and what the box holds at that moment.
struct TRecordingPeer : TControlPeer {
    explicit TRecordingPeer(const TComboBox& box) : Box(box) {}
    struct TSeen {
        TChange What;
        UnicodeString Text;
        int ItemIndex, SelStart, SelLength;
    };
    void Changed(TChange what) override
    {
        Seen.push_back({what, Box.Text(), Box.ItemIndex(), Box.SelStart(), Box.SelLength()});
    }
    const TComboBox& Box;
    std::vector<TSeen> Seen;
};

// Every change of the box reaches its peer as one notification, once the text, the chosen
// entry and the selection all hold their new values.
TEST(ComboBox, ThePeerHearsOfEachEditOnce)
{
    struct Case {
        const char* name;
        std::function<void(TComboBox&)> act;
        int notifications;
    };
    const Case cases[] = {
        {"typing that completes", [](TComboBox& c) { c.UserType(u"M"); }, 1},
        {"typing that completes nothing", [](TComboBox& c) { c.UserType(u"7"); }, 1},
        {"Backspace", [](TComboBox& c) { c.UserBackspace(); }, 1},
        {"Delete", [](TComboBox& c) { c.UserDelete(); }, 1},
        {"paste", [](TComboBox& c) { c.UserPaste(u"M12"); }, 1},
        {"an edit by the widget", [](TComboBox& c) { c.UserEditText(u"M4×0.7", 2); }, 1},
        {"a choice", [](TComboBox& c) { c.UserChoose(3); }, 1},
        {"a highlight", [](TComboBox& c) { c.UserHighlight(3); }, 1},
        {"a step", [](TComboBox& c) { c.UserStep(+1); }, 1},
        {"a selection", [](TComboBox& c) { c.UserSelect(0, 2); }, 1},
        {"the same selection", [](TComboBox& c) { c.UserSelect(1, 0); }, 0},
        {"setting the text", [](TComboBox& c) { c.SetText(u"M3×0.5"); }, 1},
        {"setting the chosen entry", [](TComboBox& c) { c.SetItemIndex(2); }, 1},
    };
    for (const Case& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetText(u"M1");
        box.UserSelect(1, 0);
        auto peer = std::make_unique<TRecordingPeer>(box);
        TRecordingPeer& seen = *peer;
        box.SetPeer(std::move(peer));
        c.act(box);
        ASSERT_EQ(static_cast<int>(seen.Seen.size()), c.notifications) << c.name;
        if (c.notifications == 0) continue;
        const TRecordingPeer::TSeen& s = seen.Seen[0];
        EXPECT_EQ(s.What, TChange::EditState) << c.name;
        EXPECT_EQ(s.Text, box.Text()) << c.name;
        EXPECT_EQ(s.ItemIndex, box.ItemIndex()) << c.name;
        EXPECT_EQ(s.SelStart, box.SelStart()) << c.name;
        EXPECT_EQ(s.SelLength, box.SelLength()) << c.name;
    }

    // New entries: the list, then the edit state it gives.
    TTestForm f;
    TComboBox& box = *f.combo;
    box.SetText(u"X");
    auto peer = std::make_unique<TRecordingPeer>(box);
    TRecordingPeer& seen = *peer;
    box.SetPeer(std::move(peer));
    TStrings items;
    items.Add(u"X");
    box.SetItems(items);
    ASSERT_EQ(seen.Seen.size(), 2u);
    EXPECT_EQ(seen.Seen[0].What, TChange::Items);
    EXPECT_EQ(seen.Seen[1].What, TChange::EditState);
    EXPECT_EQ(seen.Seen[1].ItemIndex, 0);
}

// The keys in the open list put each highlighted entry into the box.
TEST(ComboBox, HighlightPutsTheEntryInAndReportsOnlyAChange)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.SetText(u"M1");
    struct Step {
        int index;
        const char16_t* text;
        int itemIndex;
        int changes;
    };
    const Step steps[] = {
        {2, u"M10×1.5", 2, 1},
        {3, u"M12×1.75", 3, 2},
        {3, u"M12×1.75", 3, 2},  // the entry the box already holds: Enter on it reports nothing
        {2, u"M10×1.5", 2, 3},
        {-1, u"M10×1.5", 2, 3},  // outside the list: nothing
        {6, u"M10×1.5", 2, 3},
    };
    for (const Step& s : steps) {
        c.UserSelect(1, 0);
        c.UserHighlight(s.index);
        EXPECT_EQ(c.Text(), UnicodeString(s.text)) << s.index;
        EXPECT_EQ(c.ItemIndex(), s.itemIndex) << s.index;
        EXPECT_EQ(f.changes, s.changes) << s.index;
        if (s.index >= 0 && s.index < 6) {
            EXPECT_EQ(c.SelStart(), 0) << s.index;
            EXPECT_EQ(c.SelLength(), c.Text().Length()) << s.index;
        }
    }
    // The text typed after the highlight is no longer the entry: highlighting it again puts it back.
    c.UserType(u"7");
    const int before = f.changes;
    c.UserHighlight(2);
    EXPECT_EQ(c.Text(), UnicodeString(u"M10×1.5"));
    EXPECT_EQ(f.changes, before + 1);
}

// A platform's own list reports where its highlight went; the box's Highlight follows it while
// the list is open, and a list opened again starts at the chosen entry.
TEST(ComboBox, TheOpenListsHighlightFollowsWhatThePlatformReports)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.UserDropDown(true);
    EXPECT_TRUE(c.DroppedDown());
    EXPECT_EQ(c.Highlight(), -1);  // nothing chosen yet
    c.UserHighlight(4);
    EXPECT_EQ(c.Highlight(), 4);
    EXPECT_EQ(c.ItemIndex(), 4);
    c.UserDropDown(false);
    EXPECT_EQ(c.Highlight(), -1);
    c.UserHighlight(2);  // a closed list has no highlight
    EXPECT_EQ(c.Highlight(), -1);
    c.UserDropDown(true);
    EXPECT_EQ(c.Highlight(), 2);
}

// Enter and a click in the open list both put the entry in and close the list; a click
// reports the choice even of the entry already chosen, Enter only a change.
TEST(ComboBox, EnterAndAClickInTheListCloseItWithTheirEntry)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    c.UserDropDown(true);
    c.UserListEnter(3);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.ItemIndex(), 3);
    EXPECT_EQ(c.SelLength(), c.Text().Length());
    EXPECT_EQ(f.changes, 1);
    c.UserDropDown(true);
    c.UserListEnter(3);  // the entry that is in the box already
    EXPECT_EQ(f.changes, 1);
    c.UserDropDown(true);
    c.UserListEnter(-1);  // nothing highlighted: the list closes, nothing else
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(c.ItemIndex(), 3);
    c.UserDropDown(true);
    c.UserListClick(3);
    EXPECT_FALSE(c.DroppedDown());
    EXPECT_EQ(f.changes, 2);
    c.UserDropDown(true);
    c.UserListClick(17);  // no such entry: the list stays as it is
    EXPECT_TRUE(c.DroppedDown());
    EXPECT_EQ(f.changes, 2);
}

TEST(ComboBox, TheOpenListShowsAtLeastOneRowAndNoMoreThanTheEntries)
{
    const struct {
        int dropDownCount, entries, rows;
    } cases[] = {{8, 17, 8}, {8, 3, 3}, {8, 0, 1}, {0, 17, 1}, {-5, 17, 1}, {1, 1, 1}, {100, 17, 17}};
    for (const auto& c : cases) {
        TComboBox box;
        TStrings items;
        for (int i = 0; i < c.entries; ++i) items.Add(UnicodeString(u"M") + IntToStr(i));
        box.SetItems(items);
        box.SetDropDownCount(c.dropDownCount);
        EXPECT_EQ(box.VisibleRows(), c.rows) << c.dropDownCount << " rows wanted of " << c.entries;
    }
}

// The wheel in fractions of a notch, as a fine wheel or a touchpad turns it: each whole
// notch steps one entry, what is short of one waits for the next turn the same way.
TEST(ComboBox, TheWheelStepsAnEntryForEveryWholeNotch)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<double> turns;
        int index;  // the entry chosen afterwards, from the first
    } cases[] = {
        {"eight eighths down", {-0.125, -0.125, -0.125, -0.125, -0.125, -0.125, -0.125, -0.125}, 1},
        {"seven eighths are not a notch", {-0.125, -0.125, -0.125, -0.125, -0.125, -0.125, -0.125}, 0},
        {"thirds add up to a notch", {-1.0 / 3, -1.0 / 3, -1.0 / 3}, 1},
        {"notched, one at a time", {-1, -1, 1}, 1},
        {"two notches in one turn", {-2}, 2},
        {"a turn back forgets the rest", {-0.75, 0.5, -0.5}, 0},
        {"far past the end", {-1e9}, 5},
        {"up past the start", {-1, 1e300, 3}, 0},
        {"not a number, nor endless", {nan, inf, -inf}, 0},
    };
    for (const auto& c : cases) {
        TTestForm f;
        f.combo->SetFocus();
        f.combo->SetItemIndex(0);
        for (double turn : c.turns) EXPECT_EQ(f.combo->UserWheel(turn), std::isfinite(turn)) << c.name;
        EXPECT_EQ(f.combo->ItemIndex(), c.index) << c.name;
    }
}

TEST(ComboBox, TheWheelIsLeftToTheWindowWhenTheBoxHasNoFocusOrItsListIsOpen)
{
    TTestForm f;
    TComboBox& c = *f.combo;
    EXPECT_FALSE(c.UserWheel(-0.5));  // no focus: the window scrolls, and nothing is kept
    c.SetFocus();
    EXPECT_TRUE(c.UserWheel(-0.5));
    EXPECT_EQ(c.ItemIndex(), -1);
    c.UserDropDown(true);
    EXPECT_FALSE(c.UserWheel(-0.5));  // the open list scrolls
    c.UserDropDown(false);
    EXPECT_TRUE(c.UserWheel(-0.5));  // half a notch again: what came before the list is gone
    EXPECT_EQ(c.ItemIndex(), -1);
    EXPECT_TRUE(c.UserWheel(-0.5));
    EXPECT_EQ(c.ItemIndex(), 0);
}

// Which chords type their text and what the command keys are, on the desktops and on a
// platform whose command key is ⌘.
TEST(Input, WhichChordsTypeAndWhichAreCommands)
{
    const TInputTraits desktop{}, apple{.MetaIsCommand = true};
    const struct {
        const char* name;
        unsigned shift;
        TKey key;
        const char16_t* text;
        bool mac;
        bool types;
        TKey command;       // the key as the commands read it
        unsigned commandShift;
    } cases[] = {
        {"a letter", 0, TKey::A, u"a", false, true, TKey::A, 0},
        {"a capital", ssShift, TKey::A, u"A", false, true, TKey::A, ssShift},
        {"AltGr, as Windows reports it", ssCtrl | ssAlt, TKey::None, u"@", false, true, TKey::None, ssCtrl | ssAlt},
        {"AltGr with Shift", ssCtrl | ssAlt | ssShift, TKey::None, u"€", false, true, TKey::None, ssCtrl | ssAlt | ssShift},
        {"Ctrl with a letter", ssCtrl, TKey::Z, u"z", false, false, TKey::Z, ssCtrl},
        {"Alt with a letter", ssAlt, TKey::None, u"m", false, false, TKey::None, ssAlt},
        {"Meta with a letter", ssMeta, TKey::Z, u"z", false, false, TKey::None, ssMeta},
        {"Meta with Tab", ssMeta, TKey::Tab, u"", false, false, TKey::None, ssMeta},
        {"a control character", ssCtrl, TKey::C, u"\x03", false, false, TKey::C, ssCtrl},
        {"no text", 0, TKey::Left, u"", false, false, TKey::Left, 0},
        {"a character outside the BMP", 0, TKey::None, u"𠮟", false, true, TKey::None, 0},
        {"half of one, whose other half follows", 0, TKey::None, u"\xD842", false, true, TKey::None, 0},
        {"⌘Z is undo's chord", ssMeta, TKey::Z, u"z", true, false, TKey::Z, ssCtrl},
        {"⌘⇧Z is redo's", ssMeta | ssShift, TKey::Z, u"z", true, false, TKey::Z, ssCtrl | ssShift},
        {"Ctrl there is the system's", ssCtrl, TKey::A, u"a", true, false, TKey::None, ssCtrl},
        {"Option types", ssAlt, TKey::None, u"µ", true, true, TKey::None, ssAlt},
        {"Option with Backspace deletes a word", ssAlt, TKey::Backspace, u"", true, false, TKey::None, ssAlt},
        {"a letter there too", 0, TKey::A, u"a", true, true, TKey::A, 0},
    };
    for (const auto& c : cases) {
        const TInputTraits& traits = c.mac ? apple : desktop;
        TKeyInput key;
        key.Key = c.key;
        key.Shift = c.shift;
        key.Text = c.text;
        EXPECT_EQ(ChordTypes(key, traits), c.types) << c.name;
        const TKeyInput command = CommandChord(key, traits);
        EXPECT_EQ(command.Key, c.command) << c.name;
        EXPECT_EQ(command.Shift, c.commandShift) << c.name;
    }
    // What the controls leave goes on to the widget only if it types nothing there.
    TKeyInput copy;
    copy.Shift = ssCtrl;
    copy.Text = u"\x03";  // Ctrl+C, the widget's copy
    EXPECT_TRUE(LeftToWidget(copy));
    copy.Shift = ssMeta;
    copy.Text = u"z";
    EXPECT_FALSE(LeftToWidget(copy));
}

// The box decides on a key's text as on the key: what a chord types goes in, what it does not
// changes nothing; the commands follow the platform's command key.
TEST(ComboBox, AKeyTypesItsTextOrCommandsAsThePlatformsChordsSay)
{
    std::vector<TShownBox> boxes;
    TApplication app(u"NejiKikaku");
    auto backend = std::make_unique<TFakeBackend>(boxes);
    TFakeBackend& fake = *backend;
    app.SetBackend(std::move(backend));
    const struct {
        const char* name;
        bool mac;
        unsigned shift;
        TKey key;
        const char16_t* text;
        const char16_t* after;  // the box's text, from "M1" typed after "M"
    } cases[] = {
        {"a digit", false, 0, TKey::None, u"0", u"M10"},
        {"AltGr types", false, ssCtrl | ssAlt, TKey::None, u"@", u"M1@"},
        {"Meta types nothing", false, ssMeta, TKey::None, u"0", u"M1"},
        {"Meta+Z undoes nothing", false, ssMeta, TKey::Z, u"z", u"M1"},
        {"Ctrl+Z undoes", false, ssCtrl, TKey::Z, u"z", u"M"},
        {"Alt types nothing", false, ssAlt, TKey::None, u"0", u"M1"},
        {"⌘Z undoes on a Mac", true, ssMeta, TKey::Z, u"z", u"M"},
        {"Ctrl+Z there is no undo", true, ssCtrl, TKey::Z, u"z", u"M1"},
        {"Option types there", true, ssAlt, TKey::None, u"0", u"M10"},
    };
    for (const auto& c : cases) {
        fake.Traits = {.NativeList = false, .MetaIsCommand = c.mac};
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetAutoComplete(false);
        box.SetText(u"M");
        box.UserType(u"1");
        ASSERT_EQ(box.Text(), UnicodeString(u"M1")) << c.name;
        TKeyInput key;
        key.Key = c.key;
        key.Shift = c.shift;
        key.Text = c.text;
        box.UserKey(key);
        EXPECT_EQ(box.Text(), UnicodeString(c.after)) << c.name;
    }
}

// A character outside the BMP that a platform hands over a unit at a time is typed whole;
// a half without its other half is nothing to type.
TEST(ComboBox, SurrogatePairsAreJoinedAndHalvesDropped)
{
    const char16_t high = 0xD842, low = 0xDF9F;  // U+20B9F
    const struct {
        const char* name;
        std::vector<std::u16string> units;  // one UserType each
        const char16_t* text;
    } cases[] = {
        {"the two halves one after the other", {{high}, {low}}, u"M𠮟"},
        {"both at once", {{high, low}}, u"M𠮟"},
        {"a high half, then a letter", {{high}, u"x"}, u"Mx"},
        {"a low half alone", {{low}}, u"M"},
        {"two high halves, then a low one", {{high}, {high}, {low}}, u"M𠮟"},
        {"a pair in the middle of a commit", {{u'a', high, low, u'b'}}, u"Ma𠮟b"},
        {"halves inside a commit", {{u'a', low, high, u'b'}}, u"Mab"},
    };
    for (const auto& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetText(u"M");
        for (const std::u16string& u : c.units) box.UserType(UnicodeString(u));
        EXPECT_EQ(box.Text(), UnicodeString(c.text)) << c.name;
    }
    // Anything between the halves (the caret moved) drops the waiting one.
    TTestForm f;
    TComboBox& box = *f.combo;
    box.SetText(u"M");
    box.UserType(UnicodeString(std::u16string{high}));
    box.UserSelect(0, 0);
    box.UserType(UnicodeString(std::u16string{low}));
    EXPECT_EQ(box.Text(), UnicodeString(u"M"));
}

// An input method that replaces part of the text (a reconversion, a correction): the part
// becomes the selection, and its text is typed there, completing as typing does.
TEST(ComboBox, ACommitReplacesItsRangeAndCompletes)
{
    const struct {
        const char* name;
        int start, length;
        const char16_t* commit;
        const char16_t* text;
        int selStart, selLength, index;
    } cases[] = {
        {"the last digit of M16", 2, 1, u"4", u"M14", 3, 0, -1},
        {"the digits of M16, completing", 1, 2, u"20", u"M20\u00D72.5", 3, 4, 4},
        {"the whole text, completing", 0, 3, u"M2", u"M20×2.5", 2, 5, 4},
        {"nothing replaced: at the caret", 3, 0, u"x", u"M16x", 4, 0, -1},
        {"a range past the end", 2, 99, u"0", u"M10×1.5", 3, 4, 2},
        {"a start before the text", -4, 1, u"m", u"m16", 1, 0, -1},
    };
    for (const auto& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        TStrings items;
        for (const char16_t* s : {u"M3×0.5", u"M4×0.7", u"M10×1.5", u"M12×1.75", u"M20×2.5"}) items.Add(s);
        box.SetItems(items);
        box.SetText(u"M16");
        box.UserCommit(c.commit, c.start, c.length);
        EXPECT_EQ(box.Text(), UnicodeString(c.text)) << c.name;
        EXPECT_EQ(box.SelStart(), c.selStart) << c.name;
        EXPECT_EQ(box.SelLength(), c.selLength) << c.name;
        EXPECT_EQ(box.ItemIndex(), c.index) << c.name;
    }
}

// A text set from outside the program (another program's message, an assistive technology)
// is the user's edit, held to the same room.
TEST(ComboBox, ATextSetFromOutsideIsAnEditWithinTheRoom)
{
    const struct {
        const char* name;
        std::u16string set;
        std::u16string text;
        int index;
        int changes;
    } cases[] = {
        {"an entry", u"M10×1.5", u"M10×1.5", 2, 1},
        {"a text that is none", u"M7", u"M7", -1, 1},
        {"the same text again", u"M1", u"M1", -1, 0},
        {"more than the room", std::u16string(1'000'000, u'x'), std::u16string(255, u'x'), -1, 1},
        {"several lines", u"M12×1.75\r\nM3", u"M12×1.75", 3, 1},
        {"control characters and full-width forms", u"\tＭ４×0.7\x1B", u"M4×0.7", 1, 1},
    };
    for (const auto& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetText(u"M1");
        box.UserSetText(UnicodeString(c.set));
        EXPECT_EQ(box.Text(), UnicodeString(c.text)) << c.name;
        EXPECT_EQ(box.ItemIndex(), c.index) << c.name;
        EXPECT_EQ(box.SelStart(), box.Text().Length()) << c.name;
        EXPECT_EQ(f.changes, c.changes) << c.name;
        if (c.changes) {
            box.UserUndo();
            EXPECT_EQ(box.Text(), UnicodeString(u"M1")) << c.name << ": undone";
        }
    }
}

TEST(ComboBox, AnotherProgramChoosesByTheBeginningOfAnEntry)
{
    const struct {
        const char* prefix;
        int after;
        int chosen;
    } cases[] = {
        {"M1", -1, 2}, {"m1", -1, 2}, {"M1", 2, 3}, {"M1", 3, 2}, {"M", 4, 0}, {"ab", -1, 4},
        {"M7", -1, -1}, {"", -1, 0}, {"M3", 99, 0}, {"M3", -7, 0},
    };
    for (const auto& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        EXPECT_EQ(box.UserChooseBeginningWith(UnicodeString::FromUtf8(c.prefix), c.after), c.chosen)
            << c.prefix << " after " << c.after;
        EXPECT_EQ(box.ItemIndex(), c.chosen) << c.prefix << " after " << c.after;
        EXPECT_EQ(f.changes, c.chosen >= 0 ? 1 : 0) << c.prefix << " after " << c.after;
    }
}

// Coming into the box by Tab selects its whole text; a click or the program keep the selection.
TEST(ComboBox, TabIntoTheBoxSelectsItsText)
{
    struct Case {
        const char* name;
        TFocusReason reason;
        int selStart, selLength;
    };
    const Case cases[] = {{"Tab", TFocusReason::Tab, 0, 7}, {"a click", TFocusReason::Other, 3, 1}};
    for (const Case& c : cases) {
        TTestForm f;
        f.combo->SetText(u"M10×1.5");
        f.combo->UserSelect(3, 1);
        f.UserFocusChanged(f.combo, c.reason);
        EXPECT_EQ(f.ActiveControl(), f.combo) << c.name;
        EXPECT_EQ(f.combo->SelStart(), c.selStart) << c.name;
        EXPECT_EQ(f.combo->SelLength(), c.selLength) << c.name;
        EXPECT_EQ(f.changes, 0) << c.name;
    }
    // Other controls take the news without a change.
    TTestForm f;
    f.UserFocusChanged(f.radios[1], TFocusReason::Tab);
    EXPECT_EQ(f.ActiveControl(), f.radios[1]);
    EXPECT_TRUE(f.clicks.empty());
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
    c.UserSelect(-5, 100);
    EXPECT_EQ(c.SelStart(), 0);
    EXPECT_EQ(c.SelLength(), 3);
    c.UserSelect(10, 1);
    EXPECT_EQ(c.SelStart(), 3);
    EXPECT_EQ(c.SelLength(), 0);
    // Never between the halves of a pair, where typing would split it.
    c.SetText(u"a\U0001F529b");
    c.UserSelect(2, 0);
    EXPECT_EQ(c.SelStart(), 1);
    EXPECT_EQ(c.SelLength(), 0);
    c.UserSelect(0, 2);
    EXPECT_EQ(c.SelStart(), 0);
    EXPECT_EQ(c.SelLength(), 3);
    c.UserType(u"x");
    EXPECT_EQ(c.Text(), UnicodeString(u"xb"));
}

// What the box holds at one moment: text, selection and chosen entry.
struct TBoxState {
    const char16_t* Text;
    int SelStart, SelLength, ItemIndex;
};

void ExpectState(const TComboBox& box, const TBoxState& s, const std::string& where)
{
    EXPECT_EQ(box.Text(), UnicodeString(s.Text)) << where;
    EXPECT_EQ(box.SelStart(), s.SelStart) << where;
    EXPECT_EQ(box.SelLength(), s.SelLength) << where;
    EXPECT_EQ(box.ItemIndex(), s.ItemIndex) << where;
}

// Each sequence starts from "M1" set by the program, the caret at its end. Undo goes back
// through the states before each step, then redo forward through the states after them;
// at either end a further call changes nothing.
TEST(ComboBox, UndoAndRedoWalkTheStepsOfTheUsersEdits)
{
    struct Case {
        const char* name;
        std::function<void(TComboBox&)> edits;
        std::vector<TBoxState> undos;  // after each undo in turn
        std::vector<TBoxState> redos;  // after each redo in turn
    };
    const Case cases[] = {
        {"characters typed in a row, completed, are one step",
         [](TComboBox& c) {
             c.UserType(u"0");
             c.UserType(u"×");
         },
         {{u"M1", 2, 0, -1}},
         {{u"M10×1.5", 4, 3, 2}}},
        {"typing over the completion's rest, then a paste over a selection",
         [](TComboBox& c) {
             c.UserSelect(0, 2);
             c.UserType(u"M");
             c.UserType(u"8");
             c.UserSelect(0, 2);
             c.UserPaste(u"M12");
         },
         {{u"M8", 0, 2, -1}, {u"M1", 0, 2, -1}},
         {{u"M8", 0, 2, -1}, {u"M12", 3, 0, -1}}},
        {"Backspaces in a row, then typing that completes",
         [](TComboBox& c) {
             c.UserBackspace();
             c.UserBackspace();
             c.UserType(u"M");
         },
         {{u"", 0, 0, -1}, {u"M1", 2, 0, -1}},
         {{u"", 0, 0, -1}, {u"M3×0.5", 1, 5, 0}}},
        {"moving the caret ends a run of typing",
         [](TComboBox& c) {
             c.UserType(u"2");
             c.UserSelect(1, 0);
             c.UserType(u"5");
         },
         {{u"M12×1.75", 1, 0, 3}, {u"M1", 2, 0, -1}},
         {{u"M12×1.75", 1, 0, 3}, {u"M512×1.75", 2, 0, -1}}},
        {"Deletes in a row",
         [](TComboBox& c) {
             c.UserSelect(0, 0);
             c.UserDelete();
             c.UserDelete();
         },
         {{u"M1", 0, 0, -1}},
         {{u"", 0, 0, -1}}},
        {"a choice from the list and a step to the next entry",
         [](TComboBox& c) {
             c.UserChoose(2);
             c.UserStep(+1);
         },
         {{u"M10×1.5", 0, 7, 2}, {u"M1", 2, 0, -1}},
         {{u"M10×1.5", 0, 7, 2}, {u"M12×1.75", 0, 8, 3}}},
        {"highlights moved by keys in the open list",
         [](TComboBox& c) {
             c.UserHighlight(0);
             c.UserHighlight(1);
         },
         {{u"M3×0.5", 0, 6, 0}, {u"M1", 2, 0, -1}},
         {{u"M3×0.5", 0, 6, 0}, {u"M4×0.7", 0, 6, 1}}},
        {"a cut made by the widget",
         [](TComboBox& c) {
             c.UserSelect(1, 1);
             c.UserEditText(u"M", 1);
         },
         {{u"M1", 1, 1, -1}},
         {{u"M", 1, 0, -1}}},
    };
    for (const Case& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.SetText(u"M1");
        EXPECT_FALSE(box.CanUndo()) << c.name << ": the program's text is no step";
        c.edits(box);
        const TBoxState last{nullptr, box.SelStart(), box.SelLength(), box.ItemIndex()};
        const UnicodeString lastText = box.Text();
        for (size_t i = 0; i < c.undos.size(); ++i) {
            EXPECT_TRUE(box.CanUndo()) << c.name;
            const int changes = f.changes;
            box.UserUndo();
            ExpectState(box, c.undos[i], std::string(c.name) + ", undo " + std::to_string(i + 1));
            EXPECT_EQ(f.changes, changes + 1) << c.name << ": M, D and H follow an undo";
        }
        EXPECT_FALSE(box.CanUndo()) << c.name;
        const int changes = f.changes;
        box.UserUndo();  // at the start of the history: nothing
        ExpectState(box, c.undos.back(), std::string(c.name) + ", undo past the start");
        EXPECT_EQ(f.changes, changes) << c.name;
        for (size_t i = 0; i < c.redos.size(); ++i) {
            EXPECT_TRUE(box.CanRedo()) << c.name;
            box.UserRedo();
            ExpectState(box, c.redos[i], std::string(c.name) + ", redo " + std::to_string(i + 1));
        }
        EXPECT_FALSE(box.CanRedo()) << c.name;
        EXPECT_EQ(box.Text(), lastText) << c.name << ": redo ends where the edits did";
        EXPECT_EQ(box.SelStart(), last.SelStart) << c.name;
        EXPECT_EQ(box.SelLength(), last.SelLength) << c.name;
        EXPECT_EQ(box.ItemIndex(), last.ItemIndex) << c.name;
    }
}

TEST(ComboBox, ANewEditDropsWhatCouldBeRedone)
{
    TTestForm f;
    TComboBox& box = *f.combo;
    box.SetText(u"M1");
    box.UserType(u"x");
    box.UserUndo();
    ASSERT_TRUE(box.CanRedo());
    box.UserSelect(0, 1);  // moving the caret is no edit: redo stays
    box.UserBackspace();   // that is an edit
    EXPECT_FALSE(box.CanRedo());
    box.UserRedo();
    EXPECT_EQ(box.Text(), UnicodeString(u"1"));
    box.UserUndo();
    ExpectState(box, {u"M1", 0, 1, -1}, "undo after the dropped redo");
    EXPECT_FALSE(box.CanUndo());
}

// Edits that change neither the text nor the chosen entry leave nothing to undo.
TEST(ComboBox, EditsThatChangeNothingAreNoStep)
{
    struct Case {
        const char* name;
        std::function<void(TComboBox&)> act;
    };
    const Case cases[] = {
        {"Backspace at the start", [](TComboBox& c) { c.UserSelect(0, 0); c.UserBackspace(); }},
        {"Delete at the end", [](TComboBox& c) { c.UserDelete(); }},
        {"an empty paste", [](TComboBox& c) { c.UserPaste(u"\nM3"); }},
        {"choosing the chosen entry", [](TComboBox& c) { c.UserChoose(2); }},
        {"a step past the last entry", [](TComboBox& c) { c.SetItemIndex(5); c.UserStep(+1); }},
        {"the widget reporting the same text", [](TComboBox& c) { c.UserEditText(c.Text(), 1); }},
        {"selecting", [](TComboBox& c) { c.UserSelect(0, 3); }},
    };
    for (const Case& c : cases) {
        TTestForm f;
        f.combo->SetItemIndex(2);
        f.combo->UserSelect(7, 0);
        c.act(*f.combo);
        EXPECT_FALSE(f.combo->CanUndo()) << c.name;
    }
}

// What the program writes starts a new history, so undo never goes behind it (the layout's
// initial text is never undone into an empty box).
TEST(ComboBox, WhatTheProgramWritesStartsANewHistory)
{
    struct Case {
        const char* name;
        std::function<void(TComboBox&)> write;
    };
    const Case cases[] = {
        {"setting the text", [](TComboBox& c) { c.SetText(u"M4×0.7"); }},
        {"setting the chosen entry", [](TComboBox& c) { c.SetItemIndex(1); }},
        {"setting the entries", [](TComboBox& c) { c.SetItems(c.Items()); }},
    };
    for (const Case& c : cases) {
        TTestForm f;
        TComboBox& box = *f.combo;
        box.UserPaste(u"M");
        box.UserPaste(u"x");
        box.UserUndo();
        ASSERT_TRUE(box.CanUndo() && box.CanRedo()) << c.name;
        c.write(box);
        EXPECT_FALSE(box.CanUndo()) << c.name;
        EXPECT_FALSE(box.CanRedo()) << c.name;
        const UnicodeString text = box.Text();
        box.UserUndo();
        EXPECT_EQ(box.Text(), text) << c.name;
    }
}

// The history keeps the latest steps only, so a long session holds no more than that.
TEST(ComboBox, TheHistoryKeepsTheLatestSteps)
{
    TTestForm f;
    TComboBox& box = *f.combo;
    box.SetText(u"x");
    for (int i = 0; i < TComboBox::kUndoLimit + 50; ++i) {
        box.UserSelect(0, box.Text().Length());
        box.UserPaste(IntToStr(i));
    }
    int undone = 0;
    while (box.CanUndo()) {
        box.UserUndo();
        ++undone;
    }
    EXPECT_EQ(undone, TComboBox::kUndoLimit);
    EXPECT_EQ(box.Text(), IntToStr(49));  // the text before the 51st paste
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
    EXPECT_EQ(first.Top, 96 - first.Height - 3);
    EXPECT_GT(first.Width, 0);
    e->SetLabelCaption(u"ボルト頭直径 \uFF24");
    EXPECT_GT(e->EditLabel().Width, first.Width);
    EXPECT_EQ(e->EditLabel().Top, first.Top);
}

// Where a platform that draws in pixels of its own puts the label: scaled, and grown to hold
// the caption as drawn there, its left and bottom edges kept.
TEST(LabeledEdit, ThePlatformsLabelIsScaledAndHoldsItsCaptionAsDrawn)
{
    TLabeledEdit e;
    e.SetBounds(320, 96, 150, 32);
    e.SetLabelCaption(u"D");  // measured without a backend: 12 x 24 in the default font
    const TBoundLabel& label = e.EditLabel();
    ASSERT_EQ(label.Top + label.Height, 93);
    const struct {
        const char* name;
        int numerator, denominator;
        TTextSize drawn;
        TLabelPlace place;
    } cases[] = {
        {"unscaled, drawn as measured", 1, 1, {label.Width, label.Height}, {320, label.Top, label.Width, label.Height}},
        {"unscaled, drawn wider", 1, 1, {label.Width + 5, label.Height}, {320, label.Top, label.Width + 5, label.Height}},
        {"drawn smaller keeps the size", 1, 1, {1, 1}, {320, label.Top, label.Width, label.Height}},
        {"at 150 %", 144, 96, {0, 0}, {480, (label.Top * 3 + 1) / 2, (label.Width * 3 + 1) / 2, (label.Height * 3 + 1) / 2}},
        {"at 150 %, drawn higher: grows upwards", 144, 96, {0, label.Height * 2},
         {480, (label.Top * 3 + 1) / 2 + (label.Height * 3 + 1) / 2 - label.Height * 2, (label.Width * 3 + 1) / 2, label.Height * 2}},
        {"at 125 %, rounded to the nearest", 120, 96, {0, 0}, {400, (label.Top * 5 + 2) / 4, (label.Width * 5 + 2) / 4, (label.Height * 5 + 2) / 4}},
    };
    for (const auto& c : cases) {
        const TLabelPlace p = e.LabelPlace(c.numerator, c.denominator, c.drawn);
        EXPECT_EQ(p.Left, c.place.Left) << c.name;
        EXPECT_EQ(p.Top + p.Height, c.place.Top + c.place.Height) << c.name << ": the bottom edge";
        EXPECT_EQ(p.Width, c.place.Width) << c.name;
        EXPECT_EQ(p.Height, c.place.Height) << c.name;
    }
}

TEST(Control, FontComesFromTheParentUntilSetApart)
{
    TTestForm f;
    TFont big;
    big.Height = -20;
    f.panel->SetFont(big);
    EXPECT_EQ(f.combo->Font().Height, -20);
    EXPECT_TRUE(f.combo->ParentFont());
    TFont small;
    small.Height = -9;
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
    EXPECT_EQ(image.Width(), 100);
    image.SetAutoSize(true);
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_EQ(image.Left(), 1);
}

// A picture made ready for the toolkit once, at whatever scale; one that fails is reported
// once and not tried again at another scale, until a new picture is set.
TEST(Image, APictureIsPreparedOnceAndAFailureIsReportedOnce)
{
    struct TPictureOf : TGraphic {
        explicit TPictureOf(int w) : W(w) {}
        int Width() const override { return W; }
        int Height() const override { return W; }
        const TPixelImage& Pixels() const override { return pixels; }
        int W;
        TPixelImage pixels;
    };
    const auto single = std::make_shared<TPictureOf>(10), twice = std::make_shared<TPictureOf>(20);
    std::vector<const TGraphic*> prepared;
    bool fail = false;
    const auto prepare = [&](const TGraphic& g) {
        prepared.push_back(&g);
        if (fail) throw Exception(u"damaged");
    };
    TImage image;
    EXPECT_EQ(image.Prepared(1, prepare), nullptr);  // no picture
    image.SetPicture(single, twice);
    EXPECT_EQ(image.Prepared(1, prepare), single);
    EXPECT_EQ(image.Prepared(1, prepare), single);
    EXPECT_EQ(image.Prepared(2, prepare), twice);
    EXPECT_EQ(image.Prepared(1.1, prepare), single);
    EXPECT_EQ(prepared, (std::vector<const TGraphic*>{single.get(), twice.get()}));
    EXPECT_EQ(image.TakeFailure(), nullptr);

    fail = true;
    prepared.clear();
    image.SetPicture(single, twice);  // a new picture: prepared again
    EXPECT_EQ(image.Prepared(2, prepare), nullptr);
    EXPECT_EQ(image.Prepared(1, prepare), nullptr);  // the other size is not tried
    EXPECT_EQ(prepared, (std::vector<const TGraphic*>{twice.get()}));
    const std::exception_ptr error = image.TakeFailure();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(image.TakeFailure(), nullptr);  // reported once
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), UnicodeString(u"damaged"));
    }

    // The platform's own decoder fails after the check: one failure, one report.
    fail = false;
    image.SetPicture(single);
    EXPECT_EQ(image.Prepared(1, prepare), single);
    image.PictureFailed(std::make_exception_ptr(Exception(u"the browser could not")));
    image.PictureFailed(std::make_exception_ptr(Exception(u"again")));
    EXPECT_EQ(image.Prepared(1, prepare), nullptr);
    EXPECT_NE(image.TakeFailure(), nullptr);
    EXPECT_EQ(image.TakeFailure(), nullptr);
}

TEST(Component, OwnerReleasesInReverseOrderAndControlsLeaveTheirParent)
{
    auto f = std::make_unique<TTestForm>();
    EXPECT_EQ(f->panel->Controls().size(), 4u);
    f->radios[1]->SetFocus();
    EXPECT_EQ(f->ActiveControl(), f->radios[1]);
    f.reset();  // the sanitizer build sees any dangling access here
}

}  // namespace

TEST(Input, TypedTextLosesControlCharactersAndTakesASCIIForms)
{
    const struct {
        const char* name;
        const char16_t* in;
        bool ascii;
        const char16_t* out;
    } cases[] = {
        {"line breaks, tab, escape, DEL, C1", u"M1\r\n0\t\x1B\x7F\x85", true, u"M10"},
        {"full-width digits and both cases", u"\uFF2D\uFF4D\uFF10\uFF19", true, u"Mm09"},
        {"the ends of the ranges", u"\uFF21\uFF3A\uFF41\uFF5A", true, u"AZaz"},
        {"just outside them", u"\uFF0F\uFF1A\uFF20\uFF3B\uFF40\uFF5B", true, u"\uFF0F\uFF1A\uFF20\uFF3B\uFF40\uFF5B"},
        {"other characters stay", u"\u00D7\u3000\uFF65\u30CD\U0001F529", true, u"\u00D7\u3000\uFF65\u30CD\U0001F529"},
        {"full-width kept when not asked", u"\uFF2D\uFF11\n", false, u"\uFF2D\uFF11"},
        {"nothing left", u"\r\n", true, u""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanTypedText(c.in, c.ascii), UnicodeString(c.out)) << c.name;
}

TEST(Input, DoubleSizePictureFromAQuarterUp)
{
    const struct {
        double ratio;
        bool doubleSize;
    } cases[] = {{1.0, false}, {1.2, false}, {1.25, true}, {1.5, true}, {2.0, true}, {3.0, true},
                 {0.0, false}, {-2.0, false}, {std::numeric_limits<double>::quiet_NaN(), false},
                 {std::numeric_limits<double>::infinity(), true}, {-std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) EXPECT_EQ(UseDoubleSizePicture(c.ratio), c.doubleSize) << c.ratio;
}
