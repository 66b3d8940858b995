#pragma once
// The interface through which a control tells its toolkit widget (its peer) to redraw.
// Controls hold all state; a peer mirrors it and reports raw user input back to the control.

class TControl;

enum class TChange {
    Bounds,
    Visible,
    Caption,
    Text,       // a labelled edit's text
    EditState,  // a combo box's text, chosen entry and selection, which change together
    Checked,
    Items,      // a combo box's entries (always followed by EditState)
    Font,
    Color,
    Picture,
    TabStop,
    Focus,
    Label,  // the bound label of a labelled edit: caption or size
    Hint,
};

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TChange what) = 0;
};
