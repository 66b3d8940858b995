// The peer of a form: the page itself. The form is a block of the layout's size in the page,
// the caption is the document's title, and Tab moves the focus in the form's own order. In a
// viewport too small for the window (a phone) the style sheet lets the controls flow instead
// (neji.css).

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/Form.h"

namespace {

class TFormPeer : public TWebPeer {
public:
    explicit TFormPeer(TForm& form) : TWebPeer(form), FForm(form)
    {
        FHolder = TDomNode::ById("neji-app");
        if (!FHolder) {
            FHolder = TDomNode::Create("div");
            TDomNode::Body().Append(FHolder);
        }
        FHolder.AddStyles("position: relative; overflow: hidden");
        auto element = TDomNode::Create("div");
        element.SetAttr("id", UnicodeString(u"neji-") + form.Name());
        // A region of the page named by the form's caption.
        element.SetAttr("role", "region");
        element.SetAttr("class", "neji-form");
        element.SetStyle("overflow", "hidden");
        Attach(std::move(element), FHolder);
        Element().SetStyle("position", "relative");
        Listen(Element(), "keydown", [this](const TDomEvent& e) { Key(e); });
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Bounds:
            // Width and Height of a form are its client size; where it stands is the page's.
            Element().SetStyle("width", Px(FForm.ClientWidth()));
            Element().SetStyle("height", Px(FForm.ClientHeight()));
            break;
        case TChange::Caption:
            SetDocumentTitle(FForm.Caption());
            Element().SetAttr("aria-label", FForm.Caption());
            break;
        case TChange::Color:
            Element().SetStyle("background-color", CssColor(FForm.Color()));
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    // Tab and Shift+Tab walk the form's tab stops in its order, wrapping around, as in the
    // desktop programs; the control that the focus comes to is told it came by Tab.
    void Key(const TDomEvent& e)
    {
        if (e.String("key") != u"Tab" || e.Bool("ctrlKey") || e.Bool("altKey") || e.Bool("metaKey")) return;
        e.PreventDefault();
        TWinControl* next = FForm.FindNextControl(FForm.ActiveControl(), !e.Bool("shiftKey"));
        if (!next) return;
        Guarded([&] { FForm.UserFocusChanged(next, TFocusReason::Tab); });
        next->Changed(TChange::Focus);
        next->Changed(TChange::EditState);
    }

    TForm& FForm;
    TDomNode FHolder;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeFormPeer(TForm& form) { return std::make_unique<TFormPeer>(form); }
