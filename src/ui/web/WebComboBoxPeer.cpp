// The peer of a combo box: the WAI-ARIA combobox pattern. A text <input role=combobox> with a
// button and a listbox of the entries, which the control opens, closes and highlights. Every
// key goes to the control first, with the character it types; every edit of the text goes to
// it too (what the browser would insert or delete as beforeinput, a paste among them, an
// input method's text when its composition ends, a cut as the clipboard event); the
// browser's own edit is cancelled and the peer shows the control's text and selection again.
// Edits the control has no call of its own for (a drop, deleting a word, a value set by an
// assistive technology) reach it as the finished text.

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/ComboBox.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr int kButtonWidth = 22;

class TComboBoxPeer : public TWebPeer {
public:
    TComboBoxPeer(TComboBox& box, const TDomNode& parent) : TWebPeer(box), FBox(box)
    {
        const UnicodeString id = UnicodeString(u"neji-") + box.Name();
        FListId = id + u"-list";
        Attach(TDomNode::Create("div", PartKey()), parent);
        Element().SetAttr("class", "neji-combo");

        FInput = TDomNode::Create("input", PartKey("input"));
        FInput.SetAttr("type", "text");
        FInput.SetAttr("id", id);
        FInput.SetAttr("role", "combobox");
        FInput.SetAttr("aria-autocomplete", "both");
        FInput.SetAttr("aria-expanded", "false");
        FInput.SetAttr("aria-controls", FListId);
        FInput.SetAttr("autocomplete", "off");
        FInput.SetAttr("autocapitalize", "off");
        FInput.SetAttr("spellcheck", "false");
        FInput.SetInt("maxLength", box.MaxLength());
        FInput.AddStyles("position: absolute; left: 0; top: 0; bottom: 0; border: 0; padding: 0 3px; margin: 0; box-sizing: border-box; font: inherit; color: inherit; background: transparent");
        FInput.SetStyle("width", "calc(100% - " + Px(kButtonWidth) + ")");
        Element().Append(FInput);

        // The button opens the list for the mouse and touch, and for a screen reader on a touch
        // screen (named as the box, out of the tab order); the keyboard has Alt+Down and F4.
        FButton = TDomNode::Create("button", PartKey("button"));
        FButton.SetAttr("type", "button");
        FButton.SetAttr("tabindex", "-1");
        FButton.SetAttr("aria-controls", FListId);
        FButton.SetAttr("aria-expanded", "false");
        FButton.SetText(u"\u25BE");
        FButton.SetAttr("class", "neji-combo-button");
        FButton.AddStyles("position: absolute; right: 0; top: 0; bottom: 0; margin: 0; padding: 0; font-size: 14px; touch-action: manipulation");
        FButton.SetStyle("width", Px(kButtonWidth));
        Element().Append(FButton);

        FList = TDomNode::Create("ul", PartKey("list"));
        FList.SetAttr("role", "listbox");
        FList.SetAttr("id", FListId);
        FList.SetAttr("tabindex", "-1");
        FList.SetAttr("class", "neji-list");
        FList.AddStyles("position: absolute; left: -1px; top: 100%; margin: 0; padding: 0; list-style: none; overflow-y: auto; box-sizing: border-box; z-index: 10; line-height: 1.3");
        FList.SetBool("hidden", true);
        Element().Append(FList);

        Listen(FInput, "keydown", [this](const TDomEvent& e) { Key(e); });
        Listen(FInput, "beforeinput", [this](const TDomEvent& e) { BeforeInput(e); });
        Listen(FInput, "input", [this](const TDomEvent& e) { Input(e); });
        // A composition that starts over text the browser selected (a reconversion) replaces
        // that text: it is the box's selection. What the composition shows until it ends is
        // the input method's, the caret it moves there included.
        Listen(FInput, "compositionstart", [this](const TDomEvent&) {
            SyncSelection();
            FComposing = true;
        });
        Listen(FInput, "compositionend", [this](const TDomEvent& e) { CompositionEnd(e); });
        Listen(FInput, "cut", [this](const TDomEvent& e) { Cut(e); });
        Listen(Element(), "wheel", [this](const TDomEvent& e) { Wheel(e); });
        for (const char* type : {"select", "keyup", "mouseup", "selectionchange"})
            Listen(FInput, type, [this](const TDomEvent&) { ReportSelection(); });
        Listen(FInput, "keyup", [this](const TDomEvent&) { FRefusedText = UnicodeString(); });
        Listen(FInput, "blur", [this](const TDomEvent&) { Guarded([&] { FBox.UserDropDown(false); }); });
        // The focus stays in the text while the mouse works the button and the list.
        Listen(FButton, "mousedown", [](const TDomEvent& e) { e.PreventDefault(); });
        Listen(FList, "mousedown", [](const TDomEvent& e) { e.PreventDefault(); });
        // A finger's tap opens the list and leaves the focus where it is: in the text, a phone
        // would raise its keyboard over the list. A tap anywhere else then closes it again.
        Listen(FButton, "click", [this](const TDomEvent& e) {
            if (e.String("pointerType") != u"touch" && !FInput.IsFocused()) FInput.Focus();
            Guarded([&] { FBox.UserDropDown(!FBox.DroppedDown()); });
        });
        Listen(TDomNode::Document(), "pointerdown", [this](const TDomEvent& e) {
            if (FBox.DroppedDown() && !FInput.IsFocused() && !e.TargetWithin(Element()))
                Guarded([&] { FBox.UserDropDown(false); });
        }, true);
        Listen(FList, "click", [this](const TDomEvent& e) {
            const int index = e.TargetOption();
            if (index >= 0) Guarded([&] { FBox.UserListClick(index); });
        });
        MirrorAll();
    }

    const TDomNode& FocusElement() const override { return FInput; }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Items:
            MirrorItems();
            MirrorEdit();
            break;
        case TChange::EditState:
            MirrorEdit();
            break;
        case TChange::DropDown:
            MirrorDropDown();
            break;
        case TChange::Bounds:
            TWebPeer::Mirror(what);
            FList.SetStyle("width", Px(FBox.Width()));
            break;
        case TChange::Hint:
            // The box has no label of its own: its hint names the text and the list.
            FInput.SetAttr("aria-label", FBox.Hint());
            FButton.SetAttr("aria-label", FBox.Hint());
            FList.SetAttr("aria-label", FBox.Hint());
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    int Count() const { return FBox.Items().Count(); }

    void MirrorItems()
    {
        FOptions.clear();
        FList.SetText(u"");
        for (int i = 0; i < Count(); ++i) {
            TDomNode option = TDomNode::Create("li", PartKey(("option-" + std::to_string(i)).c_str()));
            option.SetAttr("role", "option");
            option.SetAttr("id", OptionId(i));
            option.SetAttr("data-option", std::to_string(i).c_str());
            option.SetAttr("class", "neji-option");
            option.AddStyles("padding: 0 3px; white-space: nowrap; cursor: default");
            option.SetText(FBox.Items()[i]);
            FList.Append(option);
            FOptions.push_back(std::move(option));
        }
        // The open list shows as many rows as the desktop programs' do.
        const int rows = FBox.VisibleRows();
        FList.SetStyle("max-height", "calc(" + std::to_string(rows) + " * 1.3em + 2px)");
        FShownHighlight = -1;
    }

    UnicodeString OptionId(int i) const { return FListId + u"-" + UnicodeString::FromUtf8(std::to_string(i)); }

    // A key goes to the box, which decides what it means and whether it types; what the box
    // leaves (caret moves, copy, cut and paste, which come back as their own events, and Tab,
    // which the form walks) is the browser's. The browser would still insert the character of
    // some chords the box did not type (Alt or Meta with a letter): its insertion is cancelled.
    void Key(const TDomEvent& e)
    {
        FRefusedText = UnicodeString();
        if (e.Bool("isComposing")) return;  // the input method's own keys
        TKeyInput key;
        const bool taken = OfferKey(e, [&](const TKeyInput& offered) {
            SyncSelection();
            key = offered;
            return FBox.UserKey(offered);
        });
        if (taken)
            MirrorEdit();
        else if (!LeftToWidget(key))
            FRefusedText = key.Text;
    }

    void BeforeInput(const TDomEvent& e)
    {
        const UnicodeString type = e.String("inputType");
        if (e.Bool("isComposing") || type == u"insertCompositionText" || type == u"deleteCompositionText")
            return;  // the input method shows its text; it reaches the box when it is done
        SyncSelection();
        const UnicodeString refused = std::exchange(FRefusedText, UnicodeString());
        if (type == u"insertText" || type == u"insertReplacementText") {
            e.PreventDefault();
            const UnicodeString data = e.TransferText();
            // Text that came with no key the box saw (an on-screen keyboard, dictation) is
            // committed; a key's text the box did not type stays out.
            if (!data.IsEmpty() && !(type == u"insertText" && data == refused)) Guarded([&] { FBox.UserType(data); });
        } else if (type == u"insertFromPaste" || type == u"insertFromPasteAsQuotation") {
            // The paste event itself is left as it is (a page that cancels it tells tools and
            // visitors that it forbids pasting); what the paste inserts is the box's.
            e.PreventDefault();
            const UnicodeString text = e.TransferText();
            Guarded([&] { FBox.UserPaste(text); });
        } else if (type == u"deleteContentBackward") {
            e.PreventDefault();
            Guarded([&] { FBox.UserBackspace(); });
        } else if (type == u"deleteContentForward") {
            e.PreventDefault();
            Guarded([&] { FBox.UserDelete(); });
        } else if (type == u"historyUndo" || type == u"historyRedo") {
            e.PreventDefault();
            Guarded([&] {
                if (type == u"historyRedo")
                    FBox.UserRedo();
                else
                    FBox.UserUndo();
            });
        } else if (type == u"insertLineBreak" || type == u"insertParagraph") {
            e.PreventDefault();
        } else {
            return;  // cut, drop, word deletion ...: the finished text arrives with input
        }
        MirrorEdit();
    }

    void Input(const TDomEvent& e)
    {
        if (e.Bool("isComposing")) return;
        const UnicodeString text = FInput.GetString("value");
        if (text == FBox.Text()) return;
        const int caret = FInput.GetInt("selectionEnd");
        Guarded([&] { FBox.UserEditText(text, caret); });
        MirrorEdit();
    }

    // The input method is done: the text it showed goes, and what it committed is typed.
    void CompositionEnd(const TDomEvent& e)
    {
        FComposing = false;
        const UnicodeString data = e.String("data");
        ForceMirror();
        if (!data.IsEmpty()) Guarded([&] { FBox.UserType(data); });
        MirrorEdit();
    }

    // What the box cuts goes onto the clipboard with the cut event. With nothing selected the
    // event is left alone: a cancelled cut event puts what it carries on the clipboard, and
    // it would carry nothing.
    void Cut(const TDomEvent& e)
    {
        SyncSelection();
        if (FBox.SelLength() == 0) return;
        e.PreventDefault();
        UnicodeString cut;
        Guarded([&] { cut = FBox.UserCut(); });
        e.SetTransferText(cut);
    }

    // The wheel over the box, in notches; the page scrolls unless the box takes it. The
    // browser gives the turn in pixels (100 to a notch as Chromium and Firefox scroll by
    // default), in lines (3 to a notch) or in pages; down is positive.
    void Wheel(const TDomEvent& e)
    {
        const double delta = e.Number("deltaY");
        const int mode = e.Int("deltaMode");
        const double perNotch = mode == 1 ? 3.0 : mode == 2 ? 1.0 : 100.0;
        bool taken = false;
        Guarded([&] { taken = FBox.UserWheel(-delta / perNotch); });
        if (taken) e.PreventDefault();
    }

    // The list open or closed, and its highlight shown, scrolled into view and announced as
    // the active option.
    void MirrorDropDown()
    {
        const bool open = FBox.DroppedDown();
        FList.SetBool("hidden", !open);
        FInput.SetAttr("aria-expanded", open ? "true" : "false");
        FButton.SetAttr("aria-expanded", open ? "true" : "false");
        // The highlight's colours are the style sheet's (the user's, in forced colours).
        if (FShownHighlight >= 0 && FShownHighlight < static_cast<int>(FOptions.size()))
            FOptions[FShownHighlight].RemoveAttr("data-highlight");
        const int highlight = FBox.Highlight();
        FShownHighlight = open && highlight >= 0 && highlight < static_cast<int>(FOptions.size()) ? highlight : -1;
        if (FShownHighlight < 0) {
            FInput.RemoveAttr("aria-activedescendant");
            if (open && !FListOpen) FList.SetInt("scrollTop", 0);
            FListOpen = open;
            return;
        }
        const TDomNode& option = FOptions[FShownHighlight];
        option.SetAttr("data-highlight", "");
        FInput.SetAttr("aria-activedescendant", OptionId(FShownHighlight));
        const int top = option.GetInt("offsetTop");
        const int height = option.GetInt("offsetHeight");
        const int scroll = FList.GetInt("scrollTop");
        const int view = FList.GetInt("clientHeight");
        if (top < scroll) FList.SetInt("scrollTop", top);
        if (top + height > scroll + view) FList.SetInt("scrollTop", top + height - view);
        FListOpen = open;
    }

    // The browser moved the caret or selection (arrows, Home, End, the mouse, select all).
    void ReportSelection()
    {
        if (FMirroring) return;
        SyncSelection();
    }

    // Tells the control where the browser's caret is, when it moved there by itself. Within
    // one of its own edits the browser reports positions in a text the control has not seen
    // yet; the edit itself arrives next.
    void SyncSelection()
    {
        // A composition's text may look like the box's own (the same characters typed over
        // them): its caret is still not the user's.
        if (FComposing || FInput.GetString("value") != FBox.Text()) return;
        const int start = FInput.GetInt("selectionStart");
        const int end = FInput.GetInt("selectionEnd");
        if (start == FBox.SelStart() && end - start == FBox.SelLength()) return;
        Guarded([&] { FBox.UserSelect(start, end - start); });
    }

    void MirrorEdit()
    {
        if (FMirroring) return;
        FMirroring = true;
        if (FInput.GetString("value") != FBox.Text()) FInput.SetString("value", FBox.Text());
        FInput.SetSelection(FBox.SelStart(), FBox.SelStart() + FBox.SelLength());
        for (int i = 0; i < static_cast<int>(FOptions.size()); ++i)
            FOptions[i].SetAttr("aria-selected", i == FBox.ItemIndex() ? "true" : "false");
        FMirroring = false;
    }

    // The text and selection written again even where they look the same (after an input
    // method's composition, which the page shows but the control never saw).
    void ForceMirror()
    {
        FInput.SetString("value", FBox.Text());
        MirrorEdit();
    }

    TComboBox& FBox;
    UnicodeString FListId;
    TDomNode FInput;
    TDomNode FButton;
    TDomNode FList;
    std::vector<TDomNode> FOptions;
    int FShownHighlight = -1;  // the option shown highlighted
    bool FListOpen = false;    // whether the list was shown open
    bool FMirroring = false;
    bool FComposing = false;  // between an input method's compositionstart and compositionend
    UnicodeString FRefusedText;  // the text of the key just pressed that the box did not type
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TComboBox& box, const TDomNode& parent)
{
    return std::make_unique<TComboBoxPeer>(box, parent);
}
