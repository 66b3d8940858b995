#include "ui/web/WebBackend.h"

#include "base/Resources.h"
#include "picture/JPEGImage.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/web/WebDom.h"
#include "ui/web/WebPeers.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

bool& StartEnded()
{
    static bool ended = false;
    return ended;
}

// The error and message box: a modal <dialog> with the application's title, the text and an
// OK button. The page cannot wait for it, so ShowMessageBox returns at once; the dialog keeps
// the rest of the page from the user until it is closed, and boxes that come meanwhile are
// shown one after the other.
class TMessageDialog {
public:
    void Show(const UnicodeString& title, const UnicodeString& text, TMessageKind kind)
    {
        FWaiting.push_back({title, text, kind});
        if (!FOpen) Next();
    }

private:
    struct TMessage {
        UnicodeString Title;
        UnicodeString Text;
        TMessageKind Kind;
    };

    void Make()
    {
        FDialog = TDomNode::Create("dialog");
        FDialog.SetAttr("id", "neji-message");
        FDialog.SetAttr("aria-labelledby", "neji-message-title");
        FDialog.SetAttr("aria-describedby", "neji-message-text");
        FDialog.SetStyle("font", "0.8125rem \"Tahoma\", \"Yu Gothic UI\", \"Meiryo UI\", \"Noto Sans CJK JP\", \"IPAGothic\", sans-serif");
        FDialog.AddStyles("min-width: min(15rem, 90vw); max-width: min(30rem, 90vw); padding: 0");
        // A heading below the page's own (the program's name, the page's one h1).
        FTitle = TDomNode::Create("h2");
        FTitle.SetAttr("id", "neji-message-title");
        FTitle.AddStyles("font: inherit; margin: 0; padding: 0.375rem 0.625rem");
        FDialog.Append(FTitle);
        FBody = TDomNode::Create("div");
        FBody.AddStyles("display: flex; gap: 0.75rem; align-items: flex-start; padding: 1rem 0.875rem");
        FIcon = TDomNode::Create("span");
        FIcon.SetAttr("aria-hidden", "true");
        FIcon.SetAttr("class", "neji-message-icon");
        FIcon.AddStyles("flex: none; width: 2rem; height: 2rem; border-radius: 50%; font: bold 1.25rem sans-serif; display: flex; align-items: center; justify-content: center");
        FBody.Append(FIcon);
        FText = TDomNode::Create("p");
        FText.SetAttr("id", "neji-message-text");
        FText.AddStyles("margin: 0.375rem 0 0 0; white-space: pre-wrap; overflow-wrap: anywhere");
        FBody.Append(FText);
        FDialog.Append(FBody);
        auto buttons = TDomNode::Create("form");
        buttons.SetAttr("method", "dialog");
        buttons.AddStyles("margin: 0; padding: 0.5rem 0.625rem; text-align: right");
        FOk = TDomNode::Create("button");
        FOk.SetAttr("id", "neji-message-ok");
        FOk.SetText(u"OK");
        FOk.SetStyle("min-width", "4.6875rem");
        buttons.Append(FOk);
        FDialog.Append(buttons);
        TDomNode::Body().Append(FDialog);
        FClosed = std::make_unique<TDomListener>(FDialog, "close", [this](const TDomEvent&) { Closed(); });
    }

    void Next()
    {
        if (FWaiting.empty()) return;
        if (!FDialog) Make();
        TMessage m = std::move(FWaiting.front());
        FWaiting.pop_front();
        FTitle.SetText(m.Title);
        FText.SetText(m.Text);
        const bool error = m.Kind == TMessageKind::Error;
        FIcon.SetText(error ? u"\u2715" : u"i");
        FIcon.SetAttr("data-kind", error ? "error" : "information");
        FOpen = true;
        FDialog.Call("showModal");
        FOk.Focus();
    }

    // The focus goes back to where it was in the form, as when a desktop message box closes.
    void Closed()
    {
        FOpen = false;
        if (!FWaiting.empty()) {
            Next();
            return;
        }
        if (Application && Application->MainForm())
            if (TWinControl* active = Application->MainForm()->ActiveControl()) {
                active->Changed(TChange::Focus);
                active->Changed(TChange::EditState);
            }
    }

    TDomNode FDialog, FTitle, FBody, FIcon, FText, FOk;
    std::unique_ptr<TDomListener> FClosed;
    std::deque<TMessage> FWaiting;
    bool FOpen = false;
};

class TWebBackend : public TBackend {
public:
    void ShowForm(TForm& form) override
    {
        CreatePeers(form);
        if (form.Visible())
            form.Changed(TChange::Visible);
        else
            form.SetVisible(true);
        TFocusHold hold;
        form.SelectFirst();
        // The page is the one window, shown now: the form becomes active once, here.
        Guarded([&] { form.UserActivated(); });
        EndTakeOver(true);
        StartEnded() = true;
    }

    // The browser runs the event loop; it goes on after main returns.
    void Run() override {}
    // A page does not end itself; closing its tab ends the program.
    void Quit() override {}

    void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) override
    {
        FMessages.Show(title, text, kind);
    }

    TTextSize MeasureText(const TFont& font, const UnicodeString& text) const override
    {
        return MeasureTextInPage(font, text);
    }

    UnicodeString DecimalSeparator() const override { return PageDecimalSeparator(); }

    // A page's list is drawn by the program, its wheel scrolls the page, its clipboard is
    // reached only through the clipboard events, and Tab at either end of the form goes on to
    // the rest of the browser; on Apple's systems the command key is ⌘.
    TInputTraits InputTraits() const override
    {
        TInputTraits traits;
        traits.NativeList = false;
        traits.WheelSteps = false;
        traits.ClipboardEvents = true;
        traits.TabLeavesAtEnds = true;
        traits.MetaIsCommand = FApple;
        return traits;
    }

private:
    TMessageDialog FMessages;
    bool FApple = PageOnApplePlatform();
};

// The images of control and its children that show the picture of the bytes single.
void ImagesShowing(TControl& control, std::span<const std::uint8_t> single, std::vector<TImage*>& found)
{
    if (auto* image = dynamic_cast<TImage*>(&control)) {
        const auto* jpeg = dynamic_cast<const TJPEGImage*>(image->Picture().Graphic());
        if (jpeg && !image->Picture().DoubleSize() && jpeg->Bytes().data() == single.data()) found.push_back(image);
    }
    if (auto* win = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : win->Controls()) ImagesShowing(*child, single, found);
}

}  // namespace

// A double-size picture (name@2x.ext) that the page fetched once the program had started, so
// that it did not hold up the start on a slow link: copied to data (size bytes, freed here).
// The images that show name.ext show it from now on; one that is not a picture twice the size
// is an error, shown in the message box.
extern "C" EMSCRIPTEN_KEEPALIVE void neji_add_double_size(const char* name, unsigned char* data, int size)
{
    Guarded([&] {
        std::vector<std::uint8_t> bytes(data, data + std::max(size, 0));
        std::free(std::exchange(data, nullptr));
        const std::string doubleName = name ? name : "";
        const size_t at = doubleName.rfind("@2x");
        if (at == std::string::npos) return;
        AddResource(doubleName, std::move(bytes));
        const std::string single = doubleName.substr(0, at) + doubleName.substr(at + 3);
        const auto singleBytes = LookupResource(single);
        if (singleBytes.empty() || !Application || !Application->MainForm()) return;
        std::vector<TImage*> images;
        ImagesShowing(*Application->MainForm(), singleBytes, images);
        for (TImage* image : images)
            Guarded([&] { image->SetPicture(image->Picture().SharedGraphic(), DoubleSizePicture(single, *image->Picture().Graphic())); });
    });
    std::free(data);
}

std::unique_ptr<TBackend> CreateWebBackend() { return std::make_unique<TWebBackend>(); }

void EndWebStart()
{
    if (StartEnded()) return;
    StartEnded() = true;
    EndTakeOver(false);
}

