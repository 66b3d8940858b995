// The real window layout, control by control, and broken layouts.
#include "base/Exception.h"
#include "base/Resources.h"
#include "forms/Quorvel_.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the resource's bytes into a string unchanged and at full length, so later searches and
// line counts run on exactly the stored layout text.
std::string RealLayout()
{
    const auto bytes = ResourceOrThrow("Quorvel_.layout");
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The default constructor loads the real layout. This test checks only window-level properties,
// and it checks that the form is built but not yet shown.
TEST(Layout, WindowProperties)
{
    TQuorvel_Form1 f;
    EXPECT_EQ(f.Name(), UnicodeString(u"Quorvel_Form1"));
    EXPECT_EQ(f.Caption(), UnicodeString(u"ネジ規格"));
    EXPECT_EQ(f.ClientWidth(), 582);
    EXPECT_EQ(f.ClientHeight(), 633);
    EXPECT_EQ(f.Left(), 0);
    EXPECT_EQ(f.Top(), 0);
    EXPECT_EQ(f.Position(), TPosition::poDefaultPosOnly);
    EXPECT_EQ(f.Color(), clBtnFace);
    EXPECT_EQ(f.Font().Name, UnicodeString(u"Tahoma"));
    EXPECT_EQ(f.Font().Height, -13);
    EXPECT_EQ(f.Font().Color, clWindowText);
    EXPECT_EQ(f.Font().Charset, kDefaultCharset);
    EXPECT_EQ(f.Font().Style, 0);
    EXPECT_FALSE(f.Scaled());
    EXPECT_EQ(f.PixelsPerInch(), 120);
    EXPECT_EQ(f.TextHeight(), 16);
    EXPECT_FALSE(f.OldCreateOrder());
    // Checks only that a handler is bound to the event, not which handler it is.
    EXPECT_TRUE(f.OnActivate);
    EXPECT_TRUE(f.OnClose);
    EXPECT_FALSE(f.Visible());
}

TEST(Layout, ControlsPlacesAndTree)
{
    TQuorvel_Form1 f;
    struct Row {
        TControl* control; const char16_t* name; TWinControl* parent;
        int left, top, width, height; int tabOrder;
    };
    // Each row gives the expected name, parent, rectangle and tab order of one control. The
    // images' -1 is compared only if an image is a TWinControl, because the tab order check below
    // runs only for window controls.
    const Row rows[] = {
        {f.Panel1, u"Panel1", &f, 8, 8, 569, 617, 0},
        {f.Image1, u"Image1", f.Panel1, 7, 210, 560, 410, -1},
        {f.Image2, u"Image2", f.Panel1, 7, 210, 559, 399, -1},
        {f.RadioGroup1, u"RadioGroup1", f.Panel1, 7, 15, 226, 185, 0},
        {f.rbtnBolt, u"rbtnBolt", f.Panel1, 24, 59, 89, 57, 1},
        {f.rbtnNut, u"rbtnNut", f.Panel1, 119, 59, 89, 57, 2},
        {f.cboxTapSize, u"cboxTapSize", f.Panel1, 24, 132, 169, 32, 3},
        {f.leditM, u"leditM", f.Panel1, 320, 28, 150, 32, 4},
        {f.leditD, u"leditD", f.Panel1, 320, 96, 150, 32, 5},
        {f.leditH, u"leditH", f.Panel1, 320, 160, 150, 32, 6},
    };
    for (const Row& r : rows) {
        // Asserting first stops this test before a null control is dereferenced. Streaming the
        // name into each check shows which row failed.
        ASSERT_NE(r.control, nullptr) << UnicodeString(r.name);
        EXPECT_EQ(r.control->Name(), UnicodeString(r.name));
        EXPECT_EQ(r.control->Parent(), r.parent) << UnicodeString(r.name);
        EXPECT_EQ(r.control->Left(), r.left) << UnicodeString(r.name);
        EXPECT_EQ(r.control->Top(), r.top) << UnicodeString(r.name);
        EXPECT_EQ(r.control->Width(), r.width) << UnicodeString(r.name);
        EXPECT_EQ(r.control->Height(), r.height) << UnicodeString(r.name);
        if (auto* w = dynamic_cast<TWinControl*>(r.control)) {
            EXPECT_EQ(w->TabOrder(), r.tabOrder) << UnicodeString(r.name);
        }
        // The panel row is skipped here. Every control placed on the panel must carry the layout's
        // -20 Tahoma font.
        if (r.control != f.Panel1) {
            EXPECT_EQ(r.control->Font().Height, -20) << UnicodeString(r.name);
            EXPECT_EQ(r.control->Font().Name, UnicodeString(u"Tahoma"));
        }
    }
    // Creation order is the children's order (see TWinControl::Controls for how each backend
    // stacks it): the pictures first, the frame before the buttons and the box over it.
    const std::vector<TControl*> stack = {f.Image1, f.Image2, f.RadioGroup1, f.rbtnBolt, f.rbtnNut,
                                          f.cboxTapSize, f.leditM, f.leditD, f.leditH};
    // The vectors are compared element by element, so this checks the order of the children as
    // well as which children there are.
    EXPECT_EQ(f.Panel1->Controls(), stack);
    EXPECT_FALSE(f.Panel1->ParentFont());
    EXPECT_EQ(f.Panel1->Caption(), UnicodeString(u""));
    EXPECT_EQ(f.Panel1->BevelOuter(), TBevelCut::bvRaised);
    EXPECT_EQ(f.Panel1->BevelWidth(), 1);
    EXPECT_FALSE(f.Panel1->TabStop());
}

TEST(Layout, ControlSettings)
{
    TQuorvel_Form1 f;
    EXPECT_TRUE(f.Image1->AutoSize());
    EXPECT_TRUE(f.Image2->AutoSize());
    EXPECT_FALSE(f.Image1->Visible());
    EXPECT_FALSE(f.Image2->Visible());
    EXPECT_EQ(f.Image1->Picture().Width(), 560);
    EXPECT_EQ(f.Image1->Picture().Height(), 410);
    EXPECT_EQ(f.Image2->Picture().Width(), 559);
    EXPECT_EQ(f.Image2->Picture().Height(), 399);

    EXPECT_EQ(f.RadioGroup1->Caption(), UnicodeString(u"ボルト・ナット"));
    // The radio buttons are children of Panel1 that lie over the group's frame, not children of
    // the group, so the group holds no controls.
    EXPECT_EQ(f.RadioGroup1->Controls().size(), 0u);
    EXPECT_EQ(f.rbtnBolt->Caption(), UnicodeString(u"ボルト"));
    EXPECT_EQ(f.rbtnNut->Caption(), UnicodeString(u"ナット"));
    // Only the checked button is a tab stop, so tabbing into the pair lands on ボルト.
    EXPECT_TRUE(f.rbtnBolt->Checked());
    EXPECT_TRUE(f.rbtnBolt->TabStop());
    EXPECT_FALSE(f.rbtnNut->Checked());
    EXPECT_FALSE(f.rbtnNut->TabStop());
    EXPECT_TRUE(f.rbtnBolt->OnClick);
    EXPECT_TRUE(f.rbtnNut->OnClick);

    EXPECT_EQ(f.cboxTapSize->Text(), UnicodeString(u"-ネジ呼び寸法"));
    // The box shows its text even though no entry is chosen.
    EXPECT_EQ(f.cboxTapSize->ItemIndex(), -1);
    EXPECT_EQ(f.cboxTapSize->DropDownCount(), 8);
    EXPECT_TRUE(f.cboxTapSize->AutoComplete());
    EXPECT_TRUE(f.cboxTapSize->OnChange);
    const char16_t* entries[] = {u"M3\u00D70.5",  u"M4\u00D70.7",  u"M5\u00D70.8",  u"M6\u00D71.0",
                                 u"M8\u00D71.25", u"M10\u00D71.5", u"M12\u00D71.75", u"M14\u00D72.0",
                                 u"M16\u00D72.0", u"M20\u00D72.5", u"M24\u00D73.0", u"M30\u00D73.5",
                                 u"M36\u00D74.0", u"M42\u00D74.5", u"M48\u00D75.0", u"M56\u00D75.5",
                                 u"M64\u00D76.0"};
    // Asserting the count first keeps the loop below from indexing past the list.
    ASSERT_EQ(f.cboxTapSize->Items().Count(), 17);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(f.cboxTapSize->Items()[i], UnicodeString(entries[i])) << i;

    struct EditRow { TLabeledEdit* edit; const char16_t* caption; int labelTop; };
    // Each label top is the edit's top minus the label's 24 rows and a 3-pixel gap. For example,
    // leditM gives 28 - 24 - 3 = 1, leditD gives 96 - 27 = 69, and leditH gives 160 - 27 = 133.
    for (const EditRow& r : {EditRow{f.leditM, u"M", 1}, EditRow{f.leditD, u"D", 69}, EditRow{f.leditH, u"H", 133}}) {
        EXPECT_EQ(r.edit->EditLabel().Caption, UnicodeString(r.caption));
        EXPECT_EQ(r.edit->Text(), UnicodeString(u""));
        EXPECT_EQ(r.edit->EditLabel().Left, 320);
        // The label's height comes from the font; without a toolkit it is estimated at 24.
        EXPECT_EQ(r.edit->EditLabel().Height, 24);
        EXPECT_EQ(r.edit->EditLabel().Top, r.labelTop);
    }
}

TEST(Layout, LoadingRaisesNoEvent)
{
    // The layout checks the kind button and sets the box's text before their handlers are
    // bound, and the reader suppresses events while loading anyway: had anything fired, the
    // table would exist or the edits would hold values.
    TQuorvel_Form1 f;
    // A fired handler would have built the table or filled the edits, so these checks show that no
    // handler ran while the form loaded.
    EXPECT_EQ(f.TapSizeTable, nullptr);
    EXPECT_EQ(f.leditM->Text(), UnicodeString(u""));
    EXPECT_FALSE(f.Image1->Visible());
}

// Returns the 1-based line on which needle first occurs, or -1 when needle is absent. It counts
// the newlines before the match: in "a\nb\nX", searching for "X" gives 2 + 1 = 3.
int LineOf(const std::string& text, const std::string& needle)
{
    const size_t at = text.find(needle);
    if (at == std::string::npos) return -1;
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

struct TBroken {
    const char* what;
    // Only the first occurrence is replaced, so each find string carries enough indentation or
    // following text to hit the intended spot.
    const char* find;      // a piece of the real layout
    const char* replace;   // what it becomes
    const char* word;      // the word the message must name
    // Lets a case point at a line other than the line where find begins. Every case below uses 0.
    int lineShift;         // the error's line relative to the line of find
};

TEST(Layout, BrokenLayoutsNameTheLineAndTheWord)
{
    const std::string real = RealLayout();
    const TBroken cases[] = {
        {"unknown class", "Panel1: TPanel", "Panel1: TPanal", "TPanal", 0},
        {"unknown property", "    DropDownCount = 8", "    DropDownCont = 8", "DropDownCont", 0},
        {"bad boolean", "      Checked = True", "      Checked = Yes", "Yes", 0},
        {"string for integer", "      Left = 119", "      Left = '119'", "'119'", 0},
        {"unknown method", "OnChange = cboxTapSizeChange", "OnChange = cboxTapSizeChanged", "cboxTapSizeChanged", 0},
        {"wrong kind of method", "OnClick = rbtnBoltClick", "OnClick = FormClose", "FormClose", 0},
        {"unknown colour", "Color = clBtnFace\n  Font", "Color = clBtnFarce\n  Font", "clBtnFarce", 0},
        {"missing equals sign", "      Top = 210", "      Top 210", "210", 0},
        {"unterminated string", "Caption = 'ボルト'", "Caption = 'ボルト", "'ボルト", 0},
        {"unknown picture", "'nut.jpg'", "'gear.jpg'", "'gear.jpg'", 0},
        {"field of another class", "rbtnNut: TRadioButton", "rbtnNut: TComboBox", "TComboBox", 0},
        {"duplicate name", "object leditH: TLabeledEdit", "object leditD: TLabeledEdit", "leditD", 0},
        {"number too large", "      Width = 169", "      Width = 99999999999", "99999999999", 0},
        {"list of non-strings", "        'M4×0.7'", "        M4", "M4", 0},
        {"form of another class", "Quorvel_Form1: TQuorvel_Form1", "Quorvel_Form1: TForm2", "TForm2", 0},
        {"entry index before the entries", "      DropDownCount = 8", "      ItemIndex = 3\n      DropDownCount = 8", "3", 0},
        {"stray character", "    TabOrder = 0\n    object Image1", "    TabOrder = 0 ;\n    object Image1", ";", 0},
    };
    for (const TBroken& c : cases) {
        // Each case edits a fresh copy, so one broken piece never carries over into the next case.
        std::string text = real;
        const size_t at = text.find(c.find);
        ASSERT_NE(at, std::string::npos) << c.what;
        text.replace(at, std::string(c.find).size(), c.replace);
        // The line is counted in the unedited text. Everything before the replaced piece is
        // unchanged, so the piece's first line has the same number in both texts.
        const int line = LineOf(real, c.find) + c.lineShift;
        try {
            // Reaching the next line means the broken text loaded without an exception, which
            // counts as a failure.
            TQuorvel_Form1 f(text);
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const Exception& e) {
            const std::string message = e.Message().ToUtf8();
            // The message must give the line as "line N:" and name the offending word in double
            // quotes.
            EXPECT_NE(message.find("line " + std::to_string(line) + ":"), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(std::string("\"") + c.word + "\""), std::string::npos) << c.what << ": " << message;
        }
    }
}

TEST(Layout, DeepNestingIsAnErrorNotACrash)
{
    std::string text = "object Quorvel_Form1: TQuorvel_Form1\n";
    // 20000 nested panels, all closed properly, so the only fault is the depth. Loading must end
    // in a reported error rather than exhausting the stack.
    for (int i = 0; i < 20000; ++i) text += "object P" + std::to_string(i) + ": TPanel\n";
    for (int i = 0; i < 20000; ++i) text += "end\n";
    text += "end\n";
    try {
        TQuorvel_Form1 f(text);
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().ToUtf8().find("nested too deeply"), std::string::npos) << e.Message();
    }
}

TEST(Layout, TruncatedLayoutsFailCleanly)
{
    const std::string real = RealLayout();
    // The cuts run from the empty text through the start, a third and a half of the layout, to the
    // text without its last four bytes. Each must throw the library's Exception, not crash.
    for (size_t cut : {size_t{0}, size_t{10}, real.size() / 3, real.size() / 2, real.size() - 4}) {
        EXPECT_THROW(TQuorvel_Form1 f(real.substr(0, cut)), Exception) << cut;
    }
    // A complete layout followed by an extra end must also be rejected, so the reader does not
    // stop at the form's own end.
    EXPECT_THROW(TQuorvel_Form1 f(real + "\nend\n"), Exception);
}

}  // namespace
