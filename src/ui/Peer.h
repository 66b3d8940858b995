#pragma once
// The interface through which a control tells its toolkit widget (its peer) to redraw.
// Controls hold all state; a peer mirrors it and reports raw user input back to the control.

class TControl;

enum class TChange {
    Bounds,
    Visible,
    Caption,
    Text,       // a labelled edit's text
    Selection,  // a labelled edit's selection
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
    DropDown,  // whether a combo box's list is open, and its highlighted entry
};

// The order in which a peer shows everything a control holds when it is attached: the font
// before what is measured in it, entries before the text and selection that refer to them,
// and the place and visibility last, so that a window appears once, complete.
inline constexpr TChange kMirrorOrder[] = {
    TChange::Font,    TChange::Color,   TChange::Caption, TChange::Items,  TChange::Text,
    TChange::Selection, TChange::EditState, TChange::Checked, TChange::Picture, TChange::TabStop,
    TChange::Label,   TChange::Hint,    TChange::Bounds,  TChange::Visible,
    TChange::DropDown,
};

class TControlPeer {
public:
    virtual ~TControlPeer() = default;
    virtual void Changed(TChange what) = 0;
};
