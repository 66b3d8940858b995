// The peer of a labelled edit: an <input> and the <label> above it, which names it.

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/LabeledEdit.h"

namespace {

class TLabeledEditPeer : public TWebPeer {
public:
    TLabeledEditPeer(TLabeledEdit& edit, const TDomNode& parent) : TWebPeer(edit), FEdit(edit)
    {
        // The label's "for" and the input's id are built from the same string, so the browser ties
        // the label to the input as its name.
        const UnicodeString id = UnicodeString(u"neji-") + edit.Name();
        FLabel = TDomNode::Create("label", PartKey("label"));
        FLabel.SetAttr("for", id);
        FLabel.SetAttr("class", "neji-edit-label");
        FLabel.AddStyles("position: absolute; white-space: nowrap; line-height: 1.2");
        // The label is appended here rather than attached, so the destructor removes it itself.
        parent.Append(FLabel);
        auto input = TDomNode::Create("input", PartKey());
        input.SetAttr("type", "text");
        input.SetAttr("id", id);
        input.SetAttr("autocomplete", "off");
        input.SetAttr("spellcheck", "false");
        input.SetInt("maxLength", TLabeledEdit::MaxLength);
        Attach(std::move(input), parent);
        Element().SetAttr("class", "neji-edit");
        Element().AddStyles("padding: 0 3px");
        // The control gets the browser's text first; Mirror's Text case then writes a value back
        // only if the control kept something different.
        Listen(Element(), "input", [this](const TDomEvent&) {
            const UnicodeString text = Element().GetString("value");
            Guarded([&] { FEdit.UserEditText(text); });
            Changed(TChange::Text);
            ReportSelection();
        });
        // Each of these events can move the caret or selection without changing the text, so each
        // one only reports the selection.
        for (const char* type : {"select", "keyup", "mouseup", "selectionchange"})
            Listen(Element(), type, [this](const TDomEvent&) { ReportSelection(); });
        MirrorAll();
    }

    // The label was appended outside Attach, so the peer must take it out of the page itself.
    ~TLabeledEditPeer() override { FLabel.Remove(); }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Text:
            // Writing value moves the browser's caret, so it is written only when the texts
            // differ, and the control's selection is then put back.
            if (Element().GetString("value") != FEdit.Text()) {
                Element().SetString("value", FEdit.Text());
                MirrorSelection();
            }
            break;
        case TChange::Selection:
            MirrorSelection();
            break;
        case TChange::Label: {
            const TBoundLabel& label = FEdit.EditLabel();
            FLabel.SetText(label.Caption);
            // The page scales the whole form itself: the label is placed in the layout's
            // pixels, and may widen further where the page's font draws the caption wider.
            const TLabelPlace place = FEdit.LabelPlace(1, 1, MeasureTextInPage(FEdit.Font(), label.Caption));
            FLabel.SetStyle("left", Px(place.Left));
            FLabel.SetStyle("top", Px(place.Top));
            FLabel.SetStyle("min-width", Px(place.Width));
            FLabel.SetStyle("height", Px(place.Height));
            break;
        }
        case TChange::Visible:
            TWebPeer::Mirror(what);
            FLabel.SetBool("hidden", !FEdit.Visible());
            break;
        case TChange::Font:
            TWebPeer::Mirror(what);
            FLabel.SetStyle("font", CssFont(FEdit.Font()));
            FLabel.SetStyle("color", CssColor(FEdit.Font().Color));
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    void MirrorSelection() const
    {
        // The DOM takes an end position rather than a length; for example, SelStart 2 and
        // SelLength 3 select from 2 to 5.
        Element().SetSelection(FEdit.SelStart(), FEdit.SelStart() + FEdit.SelLength());
    }

    // The browser moved the caret or selection (arrows, the mouse, an edit): the control
    // learns where it is.
    void ReportSelection()
    {
        // While the page's value differs from the control's text, the browser's positions refer to
        // a text the control does not hold, so they are ignored.
        if (Element().GetString("value") != FEdit.Text()) return;
        const int start = Element().GetInt("selectionStart");
        const int end = Element().GetInt("selectionEnd");
        // For example, selectionStart 2 and selectionEnd 5 match SelStart 2 and SelLength 3, so
        // nothing is reported.
        if (start == FEdit.SelStart() && end - start == FEdit.SelLength()) return;
        Guarded([&] { FEdit.UserSelect(start, end - start); });
    }

    TLabeledEdit& FEdit;
    TDomNode FLabel;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TLabeledEdit& edit, const TDomNode& parent)
{
    return std::make_unique<TLabeledEditPeer>(edit, parent);
}
