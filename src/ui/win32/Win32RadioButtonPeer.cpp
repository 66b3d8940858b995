// The peer of a radio button: a non-automatic BS_RADIOBUTTON. Which button is checked, and
// when OnClick fires, is the control's decision; the button only reports clicks and keys.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/RadioButton.h"
#include "ui/win32/Win32Convert.h"

namespace {

class TRadioButtonPeer : public TWin32Peer {
public:
    TRadioButtonPeer(TRadioButton& button, HWND parent) : TWin32Peer(button), FButton(button)
    {
        HWND radio = CreateChild(0, L"BUTTON", WideOf(button.Caption()), BS_RADIOBUTTON, parent);
        if (!radio) throw Exception(u"A radio button could not be created.");
        Attach(radio);
        MirrorAll();
    }

    void Command(WORD code) override
    {
        // A click with the mouse, or the space bar on the focused button.
        if (code != BN_CLICKED) return;
        Guarded([&] { FButton.UserClick(); });
        // A click on another button unchecks its siblings in the controls only: show the
        // whole group again.
        FButton.RedrawGroup();
    }

    bool UserKey(const TKeyInput& key) override { return FButton.UserKey(key); }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Caption:
            SetWindowTextIfDifferent(Window(), FButton.Caption());
            break;
        case TChange::Checked: {
            const WPARAM state = FButton.Checked() ? BST_CHECKED : BST_UNCHECKED;
            if (static_cast<WPARAM>(SendMessageW(Window(), BM_GETCHECK, 0, 0)) != state)
                SendMessageW(Window(), BM_SETCHECK, state, 0);
            break;
        }
        default:
            TWin32Peer::Mirror(what);
            break;
        }
    }

private:
    TRadioButton& FButton;
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TRadioButton& button, HWND parent)
{
    return std::make_unique<TRadioButtonPeer>(button, parent);
}
