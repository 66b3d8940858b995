// The peer of a panel: a block with the bevelled edge.

#include "ui/web/WebPeers.h"

#include "ui/Panel.h"

namespace {

// Turns a bevel cut into a CSS border shorthand. Raised and lowered become outset and inset. A
// space keeps the width but draws nothing. bvNone, and any other value, gives "none". For example,
// bvLowered with width 2 gives Px(2) + " inset".
std::string Bevel(TBevelCut cut, int width)
{
    switch (cut) {
    case TBevelCut::bvRaised: return Px(width) + " outset";
    case TBevelCut::bvLowered: return Px(width) + " inset";
    case TBevelCut::bvSpace: return Px(width) + " solid transparent";
    case TBevelCut::bvNone: break;
    }
    return "none";
}

class TPanelPeer : public TWebPeer {
public:
    // Builds the outer div, then the client div inside it, then the caption span inside the
    // client.
    TPanelPeer(TPanel& panel, const TDomNode& parent) : TWebPeer(panel), FPanel(panel)
    {
        Attach(TDomNode::Create("div", PartKey()), parent);
        Element().SetAttr("class", "neji-panel");
        // The children are placed on the client area, inside the bevel.
        FClient = TDomNode::Create("div", PartKey("client"));
        FClient.SetAttr("class", "neji-client");
        FClient.AddStyles("position: absolute; overflow: hidden");
        Element().Append(FClient);
        FCaption = TDomNode::Create("span", PartKey("caption"));
        FCaption.SetAttr("class", "neji-panel-caption");
        FCaption.AddStyles("position: absolute; inset: 0; display: flex; align-items: center; justify-content: center; pointer-events: none");
        FClient.Append(FCaption);
        // MirrorAll runs last because Mirror touches FClient and FCaption, so both must exist
        // first.
        MirrorAll();
    }

    // Children go into the client div rather than the outer div, so the clip on the client also
    // keeps them off the bevel.
    const TDomNode& Container() const override { return FClient; }

protected:
    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Bounds: {
            TWebPeer::Mirror(what);
            // The bevel width counts once for each cut that is not bvNone. Outer raised and inner
            // lowered at width 2 give edge 4; both bvNone give 0.
            const int edge = (FPanel.BevelOuter() != TBevelCut::bvNone ? FPanel.BevelWidth() : 0) +
                             (FPanel.BevelInner() != TBevelCut::bvNone ? FPanel.BevelWidth() : 0);
            // Only the outer cut becomes the CSS border; the inner cut only widens the clip below.
            Element().SetStyle("border", Bevel(FPanel.BevelOuter(), FPanel.BevelWidth()));
            Element().SetStyle("border-color", CssColor(0xFF000014) + " " + CssColor(0xFF000010) + " " +
                                                   CssColor(0xFF000010) + " " + CssColor(0xFF000014));
            // Children keep the coordinates of the panel's whole rectangle, as on the desktop.
            FClient.SetStyle("left", Px(-FPanel.BevelWidth()));
            // Absolutely placed children start at the inner edge of the border, so shifting by
            // minus the bevel width moves the client's origin back to the panel's outer corner
            // where the outer border is drawn.
            FClient.SetStyle("top", Px(-FPanel.BevelWidth()));
            FClient.SetStyle("width", Px(FPanel.Width()));
            FClient.SetStyle("height", Px(FPanel.Height()));
            // Hides a strip of width edge on every side. With edge 4, a 100x50 panel shows its
            // children and caption only in the middle 92x42.
            FClient.SetStyle("clip-path", "inset(" + Px(edge) + ")");
            break;
        }
        case TChange::Caption:
            FCaption.SetText(FPanel.Caption());
            break;
        case TChange::Color:
            // The colour goes on the outer element so that it shows under both the border and the
            // client.
            Element().SetStyle("background-color", CssColor(FPanel.Color()));
            break;
        default:
            TWebPeer::Mirror(what);
            break;
        }
    }

private:
    TPanel& FPanel;
    TDomNode FClient;
    TDomNode FCaption;
};

}  // namespace

std::unique_ptr<TWebPeer> MakeChildPeer(TPanel& panel, const TDomNode& parent)
{
    return std::make_unique<TPanelPeer>(panel, parent);
}
