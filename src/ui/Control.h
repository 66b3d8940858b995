#pragma once
// TControl (anything with a place on a form) and TWinControl (a control that can hold the
// focus and other controls). Geometry is in pixels relative to the parent's client area.

#include "base/Graphics.h"
#include "ui/Component.h"
#include "ui/Peer.h"
#include "ui/WindowHost.h"

#include <memory>
#include <vector>

class TLayoutProperties;
class TWinControl;

class TControl : public TComponent {
public:
    TControl() = default;
    ~TControl() override;

    // What a layout may set (see LayoutClass.h): place, size, visibility, caption, hint,
    // colour and font.
    static void DefineProperties(TLayoutProperties& properties);

    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent);

    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
    void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
    void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
    void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);

    const UnicodeString& Caption() const { return FCaption; }
    void SetCaption(UnicodeString caption);

    // A short text that says what the control is or shows; assistive technology (screen
    // readers) reads it out. It never appears in the window.
    const UnicodeString& Hint() const { return FHint; }
    void SetHint(UnicodeString hint);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);

    // The font the control draws with: its parent's while ParentFont is set.
    const TFont& Font() const;
    // Assigning a font clears ParentFont.
    void SetFont(const TFont& font);
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool parentFont);

    // The focus record of the window the control lies on (its own for a window); nullptr
    // when it lies on none.
    TFocusRecord* WindowFocus();

    TControlPeer* Peer() const { return FPeer.get(); }
    void SetPeer(std::unique_ptr<TControlPeer> peer);

    // Tells the peer, if any, to redraw what changed.
    void Changed(TChange what);

protected:
    // Raises an event through the host's dispatch guard; nothing while the control or
    // anything it lies on is being loaded.
    void Fire(const TNotifyEvent& event);

    // A font the control inherits changed.
    virtual void FontChanged();

private:
    friend class TWinControl;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    bool FVisible = true;
    UnicodeString FCaption;
    UnicodeString FHint;
    TColor FColor = clBtnFace;
    TFont FFont;
    bool FParentFont = true;
    std::unique_ptr<TControlPeer> FPeer;
};

class TWinControl : public TControl {
public:
    ~TWinControl() override;

    // TControl's properties, the tab order and the tab stop.
    static void DefineProperties(TLayoutProperties& properties);

    // Children in the order they were added. Where they overlap, the Qt and the browser
    // backends draw a later one over an earlier one (their peers are made in this order; a
    // peer made again later lies over all its siblings). Win32 keeps its window order the
    // other way round: the first child is the top window, the order that Tab and screen
    // readers follow there, and a group box lets the windows over it show through.
    const std::vector<TControl*>& Controls() const { return FControls; }

    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int tabOrder) { FTabOrder = tabOrder; }
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool tabStop);

    // Whether the control could take the focus now (visible, with visible parents).
    virtual bool CanFocus() const;
    bool Focused();
    // Moves the focus here (the form records it and the peer follows).
    void SetFocus();

    // Windowed children sorted by tab order.
    std::vector<TWinControl*> TabList() const;

    // The focus came here by Tab or Shift+Tab (the form tells the control); a control that
    // holds text selects it all.
    virtual void FocusEnteredByTab() {}

protected:
    void FontChanged() override;

private:
    friend class TControl;
    std::vector<TControl*> FControls;
    int FTabOrder = -1;
    bool FTabStop = false;
};
