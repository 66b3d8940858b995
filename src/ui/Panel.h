/*
 * Declares the panel control, which keeps its outer bevel, inner bevel and bevel width in its own
 * fields. Each setter stores the value and then reports TChange::Bounds to the control's peer,
 * even when the value has not changed.
 */
#pragma once
// TPanel: a container with a bevelled edge and an optional caption.

#include "ui/Control.h"

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TPanel : public TWinControl {
public:
    // The class name under which the layout reader creates a panel.
    static constexpr const char* LayoutName = "TPanel";
    // TWinControl's properties and the bevels.
    static void DefineProperties(TLayoutProperties& properties);

    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut v) { FBevelOuter = v; Changed(TChange::Bounds); }
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut v) { FBevelInner = v; Changed(TChange::Bounds); }
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int v) { FBevelWidth = v; Changed(TChange::Bounds); }

private:
    // Defaults for a panel whose layout leaves these unset: a raised outer edge one unit wide, and
    // no inner edge.
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    int FBevelWidth = 1;
};
