#pragma once
// The HTML elements behind the window library's controls. A peer belongs to its control,
// mirrors the control's state into its elements and turns the user's raw input (the page's
// events) into the control's User... calls, which decide what happens. Nothing here keeps
// state of its own that the control does not hold.

#include "ui/Control.h"
#include "ui/Input.h"
#include "ui/Peer.h"
#include "ui/web/WebDom.h"

#include <functional>
#include <memory>
#include <vector>

class TComboBox;
class TForm;
class TImage;
class TLabeledEdit;
class TPanel;
class TRadioButton;
class TRadioGroup;
class TWinControl;

class TWebPeer : public TControlPeer {
public:
    explicit TWebPeer(TControl& control);
    ~TWebPeer() override;
    TWebPeer(const TWebPeer&) = delete;
    TWebPeer& operator=(const TWebPeer&) = delete;

    TControl& Control() const { return FControl; }
    // The element that stands for the control: it takes the focus and the control's bounds.
    const TDomNode& Element() const { return FElement; }
    // The element the control's children are placed in.
    virtual const TDomNode& Container() const { return FElement; }
    // The element that takes the focus (the element itself unless a peer says otherwise).
    virtual const TDomNode& FocusElement() const { return FElement; }

    void Changed(TChange what) final;
    // Mirrors every part of the control's state.
    void MirrorAll();
    // The key under which the page's first frame holds one of the peer's elements (see
    // TDomNode::Create): the control's name, with the part's name for any element other than
    // the control's own (the control's name alone). None for a control without a name.
    UnicodeString PartKey(const char* part = nullptr) const;

protected:
    // Takes element as the peer's own, appended to parent (the container of the control's
    // parent) and watched for the focus; removed from the page with the peer.
    void Attach(TDomNode element, const TDomNode& parent);
    virtual void Mirror(TChange what);
    // Whether this kind of element takes the focus at all (by click or Tab).
    virtual bool Focusable() const { return false; }
    // Listens to type events of node while the peer lives.
    void Listen(const TDomNode& node, const char* type, std::function<void(const TDomEvent&)> handler,
                bool capture = false);

private:
    TControl& FControl;
    TDomNode FElement;
    std::vector<std::unique_ptr<TDomListener>> FListeners;
    bool FFocusWatched = false;
};

// Creates peers for form and every control on it that has none yet, parents before
// children, so that the page's stacking follows the order the controls were created in
// (WebPeerFactory.cpp).
void CreatePeers(TForm& form);

// Offers a keydown event to a control as the neutral key record, with the character it types:
// take says whether the control took the key, and a key it took is kept from the browser. A
// key that is neither one the controls know nor a character is not offered. Returns whether
// the key was taken.
bool OfferKey(const TDomEvent& e, const std::function<bool(const TKeyInput&)>& take);

// The peers, one file each (WebFormPeer.cpp, WebPanelPeer.cpp ...). Each places its elements
// in parent, the container of the control's parent.
std::unique_ptr<TWebPeer> MakeFormPeer(TForm& form);
std::unique_ptr<TWebPeer> MakeChildPeer(TPanel& panel, const TDomNode& parent);
std::unique_ptr<TWebPeer> MakeChildPeer(TImage& image, const TDomNode& parent);
std::unique_ptr<TWebPeer> MakeChildPeer(TRadioGroup& group, const TDomNode& parent);
std::unique_ptr<TWebPeer> MakeChildPeer(TRadioButton& button, const TDomNode& parent);
std::unique_ptr<TWebPeer> MakeChildPeer(TComboBox& box, const TDomNode& parent);
std::unique_ptr<TWebPeer> MakeChildPeer(TLabeledEdit& edit, const TDomNode& parent);
