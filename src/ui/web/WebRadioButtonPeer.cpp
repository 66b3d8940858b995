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
        auto label = TDomNode::Create("label");
        label.SetAttr("class", "neji-radio");
        label.AddStyles("display: flex; align-items: center; gap: 4px; cursor: default; white-space: nowrap");
        Attach(std::move(label), parent);
        FInput = TDomNode::Create("input");
        FInput.SetAttr("type", "radio");
        FInput.SetAttr("id", UnicodeString(u"neji-") + button.Name());
        FInput.AddStyles("margin: 0; width: 1em; height: 1em; flex: none");
        Element().Append(FInput);
        FCaption = TDomNode::Create("span");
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
    // The arrow keys move to the neighbouring button and check it, as the control rules; the
    // browser's own handling (which follows the name attribute) is cancelled.
    void Key(const TDomEvent& e)
    {
        if (e.Bool("ctrlKey") || e.Bool("altKey") || e.Bool("metaKey")) return;
        const UnicodeString key = e.String("key");
        TArrowKey arrow;
        if (key == u"ArrowLeft")
            arrow = TArrowKey::Left;
        else if (key == u"ArrowUp")
            arrow = TArrowKey::Up;
        else if (key == u"ArrowRight")
            arrow = TArrowKey::Right;
        else if (key == u"ArrowDown")
            arrow = TArrowKey::Down;
        else
            return;
        e.PreventDefault();
        TRadioButton* target = &FButton;
        Guarded([&] { target = FButton.UserArrow(arrow); });
        FButton.RedrawGroup();
        if (target) target->Changed(TChange::Focus);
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
