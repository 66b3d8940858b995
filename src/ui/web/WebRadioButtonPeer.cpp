// The peer of a radio button: an <input type=radio> with its <label>. Which button is checked,
// and when OnClick fires, is the control's decision.

#include "ui/web/WebPeers.h"

#include "ui/Application.h"
#include "ui/RadioButton.h"

namespace {

class TRadioButtonPeer : public TWebPeer {
public:
    TRadioButtonPeer(TRadioButton& button, const TDomNode& parent) : TWebPeer(button), FButton(button)
    {
        auto label = TDomNode::Create("label", PartKey());
        label.SetAttr("class", "neji-radio");
        label.AddStyles("display: flex; align-items: center; gap: 4px; cursor: default; white-space: nowrap");
        Attach(std::move(label), parent);
        FInput = TDomNode::Create("input", PartKey("input"));
        FInput.SetAttr("type", "radio");
        FInput.SetAttr("id", UnicodeString(u"neji-") + button.Name());
        FInput.AddStyles("margin: 0; width: 1em; height: 1em; flex: none");
        Element().Append(FInput);
        FCaption = TDomNode::Create("span", PartKey("caption"));
        Element().Append(FCaption);
        // The browser has checked the input already; the control decides, and the whole group
        // is shown again.
        Listen(FInput, "click", [this](const TDomEvent&) {
            Guarded([&] { FButton.UserClick(); });
            FButton.RedrawGroup();
        });
        Listen(FInput, "keydown", [this](const TDomEvent& e) { Key(e); });
        MirrorAll();
    }

    const TDomNode& FocusElement() const override { return FInput; }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Caption:
            FCaption.SetText(FButton.Caption());
            break;
        case TChange::Checked:
            if (FInput.GetBool("checked") != FButton.Checked()) FInput.SetBool("checked", FButton.Checked());
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    // The button decides what a key does (the arrows move to the neighbouring button and
    // check it); the browser's own handling, which follows the name attribute, is cancelled.
    void Key(const TDomEvent& e)
    {
        OfferKey(e, [this](const TKeyInput& key) { return FButton.UserKey(key); });
    }

    TRadioButton& FButton;
    TDomNode FInput;
    TDomNode FCaption;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TRadioButton& button, const TDomNode& parent)
{
    return std::make_unique<TRadioButtonPeer>(button, parent);
}
