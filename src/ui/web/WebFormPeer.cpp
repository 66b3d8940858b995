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
        auto element = TDomNode::Create("div", PartKey());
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
    // A key that no control took: the form walks its tab stops in its own order. Past either
    // end the form leaves the key to the browser, which takes the focus on out of the page.
    void Key(const TDomEvent& e)
    {
        if (e.Bool("defaultPrevented")) return;
        OfferKey(e, [this](const TKeyInput& key) { return FForm.UserKey(key); });
    }

    TForm& FForm;
    TDomNode FHolder;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeFormPeer(TForm& form) { return std::make_unique<TFormPeer>(form); }
