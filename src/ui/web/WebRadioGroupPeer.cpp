// The peer of a radio group: the captioned frame, and the radio group of the accessibility
// tree. The buttons are the frame's siblings (they lie over its rectangle), so the group owns
// them by reference: aria-owns names every sibling radio button inside its rectangle.

#include "ui/web/WebPeers.h"

#include "ui/RadioButton.h"
#include "ui/RadioGroup.h"

namespace {

class TRadioGroupPeer : public TWebPeer {
public:
    TRadioGroupPeer(TRadioGroup& group, const TDomNode& parent) : TWebPeer(group), FGroup(group)
    {
        auto frame = TDomNode::Create("div", PartKey());
        frame.SetAttr("role", "radiogroup");
        frame.SetAttr("class", "neji-group");
        Attach(std::move(frame), parent);
        Element().SetStyle("pointer-events", "none");
        FFrame = TDomNode::Create("div", PartKey("frame"));
        FFrame.SetAttr("class", "neji-group-frame");
        FFrame.AddStyles("position: absolute; inset: 0.6em 0 0 0");
        Element().Append(FFrame);
        FLegend = TDomNode::Create("span", PartKey("caption"));
        FLegend.SetAttr("class", "neji-group-caption");
        FLegend.AddStyles("position: absolute; left: 8px; top: 0; padding: 0 2px; line-height: 1.2; background-color: inherit");
        FLegend.SetAttr("id", LegendId());
        Element().Append(FLegend);
        Element().SetAttr("aria-labelledby", LegendId());
        MirrorAll();
    }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Caption:
            FLegend.SetText(FGroup.Caption());
            break;
        case TChange::Color:
            // The caption stands on the frame's top edge, over its line.
            FLegend.SetStyle("background-color", CssColor(FGroup.Color()));
            break;
        case TChange::Bounds:
            TWebPeer::Mirror(what);
            OwnButtons();
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    UnicodeString LegendId() const { return UnicodeString(u"neji-") + FGroup.Name() + u"-caption"; }

    void OwnButtons()
    {
        if (!FGroup.Parent()) return;
        UnicodeString ids;
        for (TControl* sibling : FGroup.Parent()->Controls()) {
            if (!dynamic_cast<TRadioButton*>(sibling)) continue;
            const bool inside = sibling->Left() >= FGroup.Left() && sibling->Top() >= FGroup.Top() &&
                                sibling->Left() + sibling->Width() <= FGroup.Left() + FGroup.Width() &&
                                sibling->Top() + sibling->Height() <= FGroup.Top() + FGroup.Height();
            if (!inside) continue;
            if (!ids.IsEmpty()) ids += u" ";
            ids += UnicodeString(u"neji-") + sibling->Name();
        }
        Element().SetAttr("aria-owns", ids);
    }

    TRadioGroup& FGroup;
    TDomNode FFrame;
    TDomNode FLegend;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TRadioGroup& group, const TDomNode& parent)
{
    return std::make_unique<TRadioGroupPeer>(group, parent);
}
