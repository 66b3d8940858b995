// The error box's title and text, and what the dispatch guard does with each kind of error.
#include "base/NumberFormat.h"
#include "support/FakeBackend.h"
#include "ui/Application.h"
#include "ui/LabeledEdit.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Each case pairs an executable path with its expected title: the last path component with only
// its final extension dropped ("neji.tar.gz" keeps "neji.tar" and yields "neji"), the first letter
// upper case and the rest lower case, full-width letters included; ".hidden" and an empty path
// give an empty title.
TEST(Application, TitleFromTheExecutableName)
{
    struct Case { const char16_t* exe; const char16_t* title; };
    const Case cases[] = {
        {u"/usr/bin/NejiKikaku", u"Nejikikaku"},
        {u"C:\\Tools\\NEJI.EXE", u"Neji"},
        {u"neji.tar.gz", u"neji"},
        {u"./ÄBC", u"Äbc"},
        {u"/opt/ＡＢ", u"Ａｂ"},
        {u".hidden", u""},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(TApplication::TitleFromExeName(c.exe), UnicodeString(c.title)) << UnicodeString(c.exe);
}

TEST(Application, ErrorTextRules)
{
    struct Case { const char16_t* message; const char16_t* shown; };
    // A full stop is added only when the last character compares above "." (so "/" and U+3002 get
    // one, "-" and "." do not), and an empty message stays empty.
    const Case cases[] = {
        {u"Out of memory", u"Out of memory."},
        {u"終わり。", u"終わり。."},  // U+3002 lies above "."
        {u"Already.", u"Already."},
        {u"Ends in -", u"Ends in -"},  // "-" lies below "."
        {u"Ends in /", u"Ends in /."},
        {u"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TApplication::ErrorText(Exception(c.message)), UnicodeString(c.shown)) << UnicodeString(c.message);

    auto inner = std::make_shared<Exception>(u"inner cause");
    // When an exception carries an inner cause, the cause's message is the one shown, with the
    // same full-stop rule.
    EXPECT_EQ(TApplication::ErrorText(Exception(u"outer", inner)), UnicodeString(u"inner cause."));
}

class Guard : public ::testing::Test {
protected:
    // The fake backend records each box it is asked to show in boxes, which the tests then
    // inspect.
    Guard() { app.SetBackend(std::make_unique<TFakeBackend>(boxes)); }
    std::vector<TShownBox> boxes;
    // Every box title below comes from this path: "NejiKikaku" becomes "Nejikikaku".
    TApplication app{u"/x/NejiKikaku"};
};

TEST_F(Guard, EachKindOfError)
{
    struct Case { const char* what; std::function<void()> handler; const char16_t* shown; };
    // A null shown text means no box at all: EAbort is silent like a handler that returns
    // normally; std::exception text follows "Unexpected error: " with no full stop added.
    const Case cases[] = {
        {"Exception", [] { throw Exception(u"壊れた"); }, u"壊れた."},
        {"EAbort", [] { throw EAbort(); }, nullptr},
        {"out of memory", [] { throw std::bad_alloc(); }, u"Out of memory."},
        {"std::exception", [] { throw std::runtime_error("disk"); }, u"Unexpected error: disk"},
        {"anything else", [] { throw 42; }, u"Unexpected error of an unknown kind."},
        {"nothing", [] {}, nullptr},
    };
    for (const auto& c : cases) {
        // The vector is shared by all cases, so it is emptied first to count only this case's box.
        boxes.clear();
        app.Dispatch(c.handler);
        if (!c.shown) {
            EXPECT_TRUE(boxes.empty()) << c.what;
            continue;
        }
        // ASSERT stops the case before boxes[0] is read when no box was recorded.
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].Title, UnicodeString(u"Nejikikaku")) << c.what;
        EXPECT_EQ(boxes[0].Text, UnicodeString(c.shown)) << c.what;
        EXPECT_EQ(boxes[0].Kind, TMessageKind::Error) << c.what;
    }
}

TEST_F(Guard, ControlEventsGoThroughTheGuard)
{
    TForm form;
    bool closed = false;
    form.OnClose = [&](TObject*, TCloseAction&) {
        closed = true;
        throw Exception(u"not now");
    };
    EXPECT_FALSE(form.Close());  // a failing handler keeps the window open
    EXPECT_TRUE(closed);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, UnicodeString(u"not now."));

    // Close also returns false when the handler sets caNone, so both refusals look alike to the
    // caller.
    form.OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caNone; };
    EXPECT_FALSE(form.Close());
}

// Texts are measured and the decimal separator read through the installed backend; without
// one the controls estimate and the C locale gives the separator.
TEST(Application, TheBackendMeasuresTextsAndGivesTheDecimalSeparator)
{
    std::vector<TShownBox> boxes;
    TApplication app(u"NejiKikaku");
    TFont font;
    font.Height = -20;
    // Measured before any backend is installed: this is the estimate later compared against the
    // backend's 60-pixel width.
    const TTextSize estimated = MeasureText(font, u"ナット幅 \uFF24");

    auto backend = std::make_unique<TFakeBackend>(boxes);
    TFakeBackend* fake = backend.get();
    fake->Separator = u"\u066B";  // the Arabic decimal separator: not what the C locale gives
    app.SetBackend(std::move(backend));
    app.Initialize();
    EXPECT_EQ(FloatToStr(5.5), UnicodeString(u"5\u066B5"));

    TLabeledEdit edit;
    edit.SetFont(font);
    edit.SetBounds(320, 96, 150, 32);
    edit.SetLabelCaption(u"ナット幅 \uFF24");
    EXPECT_GT(fake->MeasureCalls, 0);
    EXPECT_EQ(edit.EditLabel().Width, 60);
    EXPECT_EQ(edit.EditLabel().Height, 24);
    // The label sits 3 pixels above the edit: 96 - 24 - 3 = 69.
    EXPECT_EQ(edit.EditLabel().Top, 96 - 24 - 3);
    EXPECT_NE(estimated.Width, 60);

    // Removing the backend and initializing again brings back the C locale's "." and the estimated
    // width.
    app.SetBackend(nullptr);
    app.Initialize();
    EXPECT_EQ(FloatToStr(5.5), UnicodeString(u"5.5"));  // the C locale of the tests
    EXPECT_EQ(MeasureText(font, u"ナット幅 \uFF24").Width, estimated.Width);
}

TEST(Application, RunWithoutBackendFailsClearly)
{
    TApplication app(u"NejiKikaku");
    TForm* form = nullptr;
    // CreateForm fills the pointer with a new form and makes it the main form; Run then throws,
    // having no backend.
    app.CreateForm(form);
    EXPECT_EQ(app.MainForm(), form);
    EXPECT_THROW(app.Run(), Exception);
}

// A backend whose steps can fail or close the window, for the exit status rule.
class TScriptedBackend : public TFakeBackend {
public:
    using TFakeBackend::TFakeBackend;
    std::function<void(TForm&)> OnShow;
    std::function<void()> OnRun;
    // An empty hook leaves ShowForm and Run doing nothing, so the loop ends without closing the
    // window.
    void ShowForm(TForm& form) override
    {
        if (OnShow) OnShow(form);
    }
    void Run() override
    {
        if (OnRun) OnRun();
    }
};

struct TFailingForm : TForm {
    // The constructor throws, so CreateForm fails before the ordinary form is created.
    TFailingForm() { throw Exception(u"layout: line 3: unknown property \"Colour\""); }
};

// The entry point's steps (create the window, Run) as the two entry points take them, and
// the exit status each path ends with.
TEST(Application, ExitCodeIsOneAfterAnyStartUpFailureAndZeroAfterANormalClose)
{
    struct Case {
        const char* name;
        bool withBackend;
        bool failingForm;
        std::function<void(TForm&)> show;
        std::function<void()> run;
        int exitCode;
    };
    // Only cases where UserClose runs end in 0; a handler failing inside DispatchEvent is absorbed
    // by the guard and still ends in 0.
    const Case cases[] = {
        {"closed normally in the loop", true, false, {}, [] { Application->MainForm()->UserClose(); }, 0},
        {"closed while being shown", true, false, [](TForm& f) { f.UserClose(); }, {}, 0},
        {"an event handler failed, then closed", true, false, {},
         [] {
             DispatchEvent([] { throw Exception(u"handler"); });
             Application->MainForm()->UserClose();
         },
         0},
        {"no window system", false, false, {}, {}, 1},
        {"the layout failed to load", true, true, {}, {}, 1},
        {"showing the window failed", true, false, [](TForm&) { throw Exception(u"no peer"); }, {}, 1},
        {"the loop failed", true, false, {}, [] { throw std::bad_alloc(); }, 1},
    };
    for (const Case& c : cases) {
        std::vector<TShownBox> boxes;
        TApplication app(u"/usr/bin/NejiKikaku");
        if (c.withBackend) {
            auto backend = std::make_unique<TScriptedBackend>(boxes);
            backend->OnShow = c.show;
            backend->OnRun = c.run;
            app.SetBackend(std::move(backend));
        }
        // The exit code starts at 1, so any path that never closes the window normally keeps it.
        EXPECT_EQ(app.ExitCode(), 1) << c.name << ": before Run";
        // What the entry point does.
        try {
            if (c.failingForm) {
                TFailingForm* failing = nullptr;
                app.CreateForm(failing);
            }
            TForm* form = nullptr;
            app.CreateForm(form);
            app.Run();
        } catch (const Exception& e) {
            app.ShowException(e);
        } catch (...) {
            // Errors that are not Exception, such as the bad_alloc from the loop, are shown
            // through an empty Exception.
            app.ShowException(Exception(u""));
        }
        EXPECT_EQ(app.ExitCode(), c.exitCode) << c.name;
    }
}

}  // namespace
