// The scenario table replayed without a display: each step through the controls' input calls,
// as a backend would make them, and what the controls then hold read back.
#include "forms/Quorvel_.h"
#include "support/FakeBackend.h"
#include "support/Scenario.h"
#include "support/ScenarioControls.h"
#include "ui/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// The controls as a backend drives them. What a platform's widget does by itself with a key
// the controls leave to it (moving the caret; on a page, the clipboard events and Tab leaving
// the page) is done here the simplest way. Run with the page's input traits, it shows that
// the controls themselves make the page's declared differences. Its widgets are the
// controls: what it shows is what they hold, and no error box may appear meanwhile.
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
        TKeyInput key = ParseScenarioChord(chord);
        key.Text = KeyText(key);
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
            if (MoveCaret(*box, key)) return;
        } else if (auto* radio = dynamic_cast<TRadioButton*>(focus)) {
            if (radio->UserKey(key)) return;
        }
        if (!FForm->UserKey(key) && FPage && key.Key == TKey::Tab) FForm->UserFocusChanged(nullptr);  // out of the page
    }

    void Type(const UnicodeString& text, unsigned modifiers) override
    {
        const std::u16string_view v = text.view();
        for (size_t i = 0; i < v.size(); ++i) {
            const size_t n = i + 1 < v.size() && IsHighSurrogate(v[i]) && IsLowSurrogate(v[i + 1]) ? 2 : 1;
            const UnicodeString ch(v.substr(i, n));
            i += n - 1;
            if (auto* box = dynamic_cast<TComboBox*>(FForm->ActiveControl())) {
                TKeyInput key;
                key.Shift = modifiers;
                key.Text = ch;
                box->UserKey(key);
            } else if (modifiers == 0) {
                InsertIntoEdit(ch);
            }
        }
    }
    void Commit(const UnicodeString& text, std::optional<std::pair<int, int>> over) override
    {
        auto* box = dynamic_cast<TComboBox*>(FForm->ActiveControl());
        if (box && over)
            box->UserCommit(text, over->first, over->second);
        else if (box)
            box->UserType(text);
        else
            InsertIntoEdit(text);
    }
    void Clip(const UnicodeString& text) override { FBackend->Clipboard = text; }
    // A page's text field drops the line breaks of a value set on it before the page sees it.
    void Outside(const UnicodeString& text) override
    {
        std::u16string value(text.view());
        if (FPage) std::erase_if(value, [](char16_t c) { return c == u'\r' || c == u'\n'; });
        FForm->cboxTapSize->UserSetText(UnicodeString(std::move(value)));
    }
    void Wheel(double notches) override { FForm->cboxTapSize->UserWheel(notches); }

    void Click(const std::string& name) override
    {
        TComponent* c = FForm->FindComponent(UnicodeString::FromUtf8(name));
        if (auto* radio = dynamic_cast<TRadioButton*>(c)) return radio->UserClick();
        auto* control = dynamic_cast<TWinControl*>(c);
        if (!control) throw std::runtime_error("no control to click: " + name);
        control->SetFocus();
        FForm->UserFocusChanged(control);
    }
    void Choose(int index) override { FForm->cboxTapSize->UserListClick(index); }

    TObserved Observe() override
    {
        if (!FBoxes.empty()) throw std::runtime_error("an error box appeared: " + FBoxes.front().Text.ToUtf8());
        return ObserveControls(*FForm);
    }
    TObserved Controls() override { return ObserveControls(*FForm); }

private:
    // The text a key of the table gives, as a keyboard does: a letter's (a control character
    // with Ctrl), a space's.
    static UnicodeString KeyText(const TKeyInput& key)
    {
        static const std::map<TKey, char16_t> letters = {{TKey::A, u'a'}, {TKey::C, u'c'}, {TKey::V, u'v'},
                                                         {TKey::X, u'x'}, {TKey::Y, u'y'}, {TKey::Z, u'z'}};
        char16_t c = 0;
        if (const auto it = letters.find(key.Key); it != letters.end()) {
            c = it->second;
            if (key.Shift & ssCtrl) c = static_cast<char16_t>(c - u'a' + 1);
            else if (key.Shift & ssShift) c = static_cast<char16_t>(c - u'a' + u'A');
        } else if (key.Key == TKey::Space) {
            c = u' ';
        }
        return c ? UnicodeString(std::u16string(1, c)) : UnicodeString();
    }

    // The caret moves an edit widget makes by itself: Home, End, Left and Right, and with
    // Shift the selection's end moving.
    static bool MoveCaret(TComboBox& box, const TKeyInput& key)
    {
        const int start = box.SelStart(), end = start + box.SelLength(), length = box.Text().Length();
        if (!key.None() && !key.Only(ssShift)) return false;
        const bool extend = key.Only(ssShift);
        int to;
        switch (key.Key) {
        case TKey::Home: to = 0; break;
        case TKey::End: to = length; break;
        case TKey::Left: to = extend ? end - 1 : box.SelLength() ? start : start - 1; break;
        case TKey::Right: to = extend ? end + 1 : box.SelLength() ? end : end + 1; break;
        default: return false;
        }
        to = std::clamp(to, 0, length);
        if (extend)
            box.UserSelect(std::min(start, to), std::abs(to - start));
        else
            box.UserSelect(to, 0);
        return true;
    }

    // Text put in place of the focused edit's selection, as its widget would.
    void InsertIntoEdit(const UnicodeString& text)
    {
        if (auto* edit = dynamic_cast<TLabeledEdit*>(FForm->ActiveControl())) {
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
        {"a key it does not know", "case a\n  key Ctrl+Q\n", ":2: a key the table does not know: Ctrl+Q"},
        {"modifiers it does not know", "case a\n  type \"a\" Hyper\n", ":2: modifiers the table does not know"},
        {"a wheel's turn that is no number", "case a\n  wheel up 1/x\n", ":2: a wheel's turn is a number"},
        {"a wheel turned by nothing", "case a\n  wheel down 0\n", ":2: a wheel's turn is a number"},
        {"a commit over no range", "case a\n  commit \"2\" over 1\n", ":2: a commit replaces text as over"},
        {"a repeat that is none", "case a\n  wheel up 1/8 8\n", ":2: a step repeats as xN"},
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

    const auto steps = ParseScenarios("case b\n  wheel down 1/8 x8\n  wheel up\n  type \"@\" Ctrl+Alt\n"
                                      "  commit \"20\" over 1,2\n  key Meta+Z\n  outside \"\\uD842x\"\n",
                                      "t.txt")[0].Steps;
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].Notches, -0.125);
    EXPECT_EQ(steps[0].Repeat, 8);
    EXPECT_EQ(steps[1].Notches, 1);
    EXPECT_EQ(steps[2].Modifiers, unsigned(ssCtrl | ssAlt));
    EXPECT_EQ(steps[3].Over, std::optional(std::pair(1, 2)));
    EXPECT_EQ(ParseScenarioChord(steps[4].Argument).Shift, unsigned(ssMeta));
    EXPECT_EQ(steps[5].Text, UnicodeString(u"\xD842x"));  // one unit, half of a pair
}

// The page's harness replays the cases from this JSON: every field of a step, texts as UTF-8
// with JSON's escapes, a half of a pair as its \u escape, the page's own expectations in
// place of the common ones.
TEST(ScenarioReader, WritesTheCasesAsJson)
{
    const auto cases = ParseScenarios("case a \"b\"\ndiffers web: why\n  type \"M\\u00D7\\\"\" Alt => text=\"\\uD842\U00020B9F\" web:focus=none\n"
                                      "  commit \"2\" over 1,2\n  wheel up 1/8 x8\n",
                                      "t.txt");
    EXPECT_EQ(ScenariosAsJson(cases, "web"),
              "[\n"
              "  {\"name\": \"a \\\"b\\\"\", \"test_name\": \"AB\", \"file\": \"t.txt\", \"line\": 1, \"skip\": {}, "
              "\"differs\": {\"web\": \"why\"}, \"steps\": [\n"
              "    {\"line\": 3, \"input\": \"type\", \"argument\": \"\", \"text\": \"M×\\\"\", \"repeat\": 1, "
              "\"modifiers\": [\"Alt\"], \"over\": null, \"notches\": 0, \"expect\": {\"focus\": \"none\", "
              "\"text\": \"\\uD842\U00020B9F\"}},\n"
              "    {\"line\": 4, \"input\": \"commit\", \"argument\": \"\", \"text\": \"2\", \"repeat\": 1, "
              "\"modifiers\": [], \"over\": [1, 2], \"notches\": 0, \"expect\": {}},\n"
              "    {\"line\": 5, \"input\": \"wheel\", \"argument\": \"up\", \"text\": \"\", \"repeat\": 8, "
              "\"modifiers\": [], \"over\": null, \"notches\": 0.125, \"expect\": {}}\n"
              "  ]}\n"
              "]\n");
}

}  // namespace
