// The scenario table replayed without a display: each step through the controls' input calls,
// as a backend would make them, and what the controls then hold read back.
#include "forms/Quorvel_.h"
#include "support/FakeBackend.h"
#include "support/Scenario.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The controls as a backend drives them. What a platform's widget does by itself with a key
// the controls leave to it (moving the caret; on a page, the clipboard events and Tab leaving
// the page) is done here the simplest way. Run with the page's input traits, it shows that
// the controls themselves make the page's declared differences.
class TFakeDriver : public TScenarioDriver {
public:
    explicit TFakeDriver(bool pageTraits = false) : FPage(pageTraits) {}
    std::string Platform() const override { return FPage ? "web" : "fake"; }

    void Start() override
    {
        FApp = std::make_unique<TApplication>(u"/opt/neji/NejiKikaku");
        auto backend = std::make_unique<TFakeBackend>(FBoxes);
        FBackend = backend.get();
        if (FPage) FBackend->Traits = {.NativeList = false, .WheelSteps = false, .ClipboardEvents = true, .TabLeavesAtEnds = true};
        FApp->SetBackend(std::move(backend));
        FApp->Initialize();
        FApp->CreateForm(FForm);
        FApp->Run();
    }
    void Finish() override
    {
        FForm = nullptr;
        FApp.reset();
    }

    void Key(const std::string& chord) override
    {
        const TKeyInput key = ParseScenarioChord(chord);
        TWinControl* focus = FForm->ActiveControl();
        if (auto* box = dynamic_cast<TComboBox*>(focus)) {
            if (box->UserKey(key)) return;
            // A page's own clipboard events, which hand the text over with them.
            const bool cut = (key.Key == TKey::X && key.Only(ssCtrl)) || (key.Key == TKey::Delete && key.Only(ssShift));
            const bool paste = (key.Key == TKey::V && key.Only(ssCtrl)) || (key.Key == TKey::Insert && key.Only(ssShift));
            if (FPage && cut) {
                if (box->SelLength() > 0) FBackend->Clipboard = box->UserCut();
                return;
            }
            if (FPage && paste) return box->UserPaste(FBackend->Clipboard);
            const int end = box->Text().Length();
            if (key.Key == TKey::Home && key.None()) return box->UserSelect(0, 0);
            if (key.Key == TKey::End && key.None()) return box->UserSelect(end, 0);
        } else if (auto* radio = dynamic_cast<TRadioButton*>(focus)) {
            if (radio->UserKey(key)) return;
        }
        if (!FForm->UserKey(key) && FPage && key.Key == TKey::Tab) FForm->UserFocusChanged(nullptr);  // out of the page
    }

    void Type(const UnicodeString& text) override
    {
        const std::u16string_view v = text.view();
        for (size_t i = 0; i < v.size(); ++i) {
            const size_t n = i + 1 < v.size() && IsHighSurrogate(v[i]) && IsLowSurrogate(v[i + 1]) ? 2 : 1;
            Insert(UnicodeString(v.substr(i, n)));
            i += n - 1;
        }
    }
    void Commit(const UnicodeString& text) override { Insert(text); }
    void Clip(const UnicodeString& text) override { FBackend->Clipboard = text; }
    void Wheel(bool up) override { FForm->cboxTapSize->UserWheel(up ? +1 : -1); }

    void Click(const std::string& name) override
    {
        TComponent* c = FForm->FindComponent(UnicodeString::FromUtf8(name));
        if (auto* radio = dynamic_cast<TRadioButton*>(c)) return radio->UserClick();
        auto* control = dynamic_cast<TWinControl*>(c);
        if (!control) throw std::runtime_error("no control to click: " + name);
        control->SetFocus();
        FForm->UserFocusChanged(control);
    }
    void Choose(int index) override
    {
        FForm->cboxTapSize->UserDropDown(false);
        FForm->cboxTapSize->UserChoose(index);
    }

    TObserved Observe() override
    {
        TObserved o;
        const TComboBox& box = *FForm->cboxTapSize;
        o.Text = box.Text();
        o.Index = box.ItemIndex();
        o.ListOpen = box.DroppedDown();
        o.Highlight = box.Highlight();
        o.M = FForm->leditM->Text();
        o.D = FForm->leditD->Text();
        o.H = FForm->leditH->Text();
        o.LabelD = FForm->leditD->EditLabel().Caption;
        o.LabelH = FForm->leditH->EditLabel().Caption;
        TWinControl* focus = FForm->ActiveControl();
        o.Focus = focus ? focus->Name().ToUtf8() : "none";
        if (focus == &box) {
            o.SelStart = box.SelStart();
            o.SelLength = box.SelLength();
        } else if (auto* edit = dynamic_cast<TLabeledEdit*>(focus)) {
            o.SelStart = edit->SelStart();
            o.SelLength = edit->SelLength();
        }
        const bool bolt = FForm->rbtnBolt->Checked() && FForm->Image1->Visible() && !FForm->Image2->Visible();
        const bool nut = FForm->rbtnNut->Checked() && FForm->Image2->Visible() && !FForm->Image1->Visible();
        o.Kind = bolt ? "bolt" : nut ? "nut" : "neither";
        return o;
    }

private:
    // Text put in place of the focused field's selection, as its widget would.
    void Insert(const UnicodeString& text)
    {
        TWinControl* focus = FForm->ActiveControl();
        if (auto* box = dynamic_cast<TComboBox*>(focus)) return box->UserType(text);
        if (auto* edit = dynamic_cast<TLabeledEdit*>(focus)) {
            UnicodeString t = edit->Text();
            const int start = edit->SelStart();
            t.Delete(start + 1, edit->SelLength());
            t.Insert(text, start + 1);
            edit->UserEditText(t);
            edit->UserSelect(start + text.Length(), 0);
        }
    }

    bool FPage;
    std::vector<TShownBox> FBoxes;
    std::unique_ptr<TApplication> FApp;
    TFakeBackend* FBackend = nullptr;
    TQuorvel_Form1* FForm = nullptr;
};

class Scenario : public ::testing::TestWithParam<TScenarioCase> {};

TEST_P(Scenario, Replays)
{
    const TScenarioCase& c = GetParam();
    if (const auto skip = c.Skip.find("fake"); skip != c.Skip.end()) GTEST_SKIP() << skip->second;
    TFakeDriver driver;
    for (const std::string& failure : RunScenario(c, driver)) ADD_FAILURE() << failure;
}

// The same case with the page's traits, its web: expectations in force.
TEST_P(Scenario, ReplaysWithThePagesTraits)
{
    const TScenarioCase& c = GetParam();
    if (const auto skip = c.Skip.find("fake"); skip != c.Skip.end()) GTEST_SKIP() << skip->second;
    TFakeDriver driver(true);
    for (const std::string& failure : RunScenario(c, driver)) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Table, Scenario, ::testing::ValuesIn(ReadScenarios()),
                         [](const ::testing::TestParamInfo<TScenarioCase>& info) { return ScenarioTestName(info.param); });

// The reader refuses what it cannot read, naming the line, rather than skipping it.
TEST(ScenarioReader, RefusesWhatItCannotRead)
{
    const struct {
        const char* name;
        const char* text;
        const char* says;
    } cases[] = {
        {"step before a case", "  key Tab\n", ":1: a step before the first case"},
        {"unknown input", "case a\n  press Tab\n", ":2: an unknown input \"press\""},
        {"unknown expectation", "case a\n  key Tab => colour=red\n", ":2: an unknown expectation \"colour\""},
        {"open quote", "case a\n  type \"M1\n", ":2: a text without its closing quote"},
        {"platform value without a reason", "case a\n  key Tab => web:focus=none\n", "without a differs line"},
        {"skip without reason", "case a\nskip web:\n  key Tab\n", ":2: a platform note needs its reason"},
        {"unknown platform", "case a\nskip mac: no\n  key Tab\n", "an unknown platform \"mac\""},
        {"case without steps", "case a\ncase b\n  key Tab\n", ":1: the case \"a\" has no step"},
        {"same name twice", "case a b\n  key Tab\ncase a-b\n  key Tab\n", ":3: a second case named"},
    };
    for (const auto& c : cases) {
        try {
            ParseScenarios(c.text, "t.txt");
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(ScenarioReader, ReadsTextsWithEscapesAndRepeats)
{
    const auto cases = ParseScenarios("case a\n  paste \"M\\n\\u00D7\"*2 => text=\"ab\"*3 sel=1,2\n", "t.txt");
    ASSERT_EQ(cases.size(), 1u);
    const TScenarioStep& step = cases[0].Steps.at(0);
    EXPECT_EQ(step.Text, UnicodeString(u"M\n\u00D7M\n\u00D7"));
    EXPECT_EQ(step.Expect.at("text"), UnicodeString(u"ababab"));
    EXPECT_EQ(step.Expect.at("sel"), UnicodeString(u"1,2"));
}

}  // namespace
