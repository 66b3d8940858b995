// The peer of a labelled edit: an EDIT and a STATIC label above it.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/LabeledEdit.h"
#include "ui/win32/Win32Accessible.h"
#include "ui/win32/Win32Convert.h"

#include <algorithm>

namespace {

class TLabeledEditPeer : public TWin32Peer {
public:
    TLabeledEditPeer(TLabeledEdit& edit, HWND parent) : TWin32Peer(edit), FEdit(edit)
    {
        const TBoundLabel& label = edit.EditLabel();
        FLabel = CreateWindowExW(0, L"STATIC", WideOf(label.Caption),
                                 WS_CHILD | SS_LEFT | SS_NOPREFIX | (edit.Visible() ? WS_VISIBLE : 0), label.Left,
                                 label.Top, std::max(0, label.Width), std::max(0, label.Height), parent, nullptr,
                                 ProgramInstance(), nullptr);
        HWND line = CreateChild(WS_EX_CLIENTEDGE, L"EDIT", WideOf(edit.Text()), ES_AUTOHSCROLL | ES_LEFT, parent);
        if (!FLabel || !line) {
            if (FLabel) DestroyWindow(FLabel);
            if (line) DestroyWindow(line);
            throw Exception(u"A labelled edit could not be created.");
        }
        Hook(FLabel);
        Attach(line);
        SendMessageW(line, EM_SETLIMITTEXT, 32767, 0);
        MirrorAll();
    }

    ~TLabeledEditPeer() override
    {
        if (FLabel) DestroyWindow(FLabel);
    }

    HWND Label() const { return FLabel; }

    void WindowDestroyed(HWND window) override
    {
        if (window == FLabel) FLabel = nullptr;
        TWin32Peer::WindowDestroyed(window);
    }

    void Command(WORD code) override
    {
        // Every change of the edit's text that the program did not make itself.
        if (code != EN_CHANGE || FMirroring) return;
        const UnicodeString text = WindowText(Window());
        Guarded([&] { FEdit.UserEditText(text); });
        MirrorText();
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Text:
            MirrorText();
            break;
        case TChange::Label: {
            const TBoundLabel& label = FEdit.EditLabel();
            // The label just before the edit in window order is the edit's name to a screen
            // reader, which learns of a new caption only when told.
            const bool renamed = !HasText(FLabel, label.Caption);
            SetWindowTextIfDifferent(FLabel, label.Caption);
            if (renamed && !MirroringAll()) NotifyNameChange(Window());
            PlaceWindow(FLabel, label.Left, label.Top, label.Width, label.Height);
            break;
        }
        case TChange::Visible:
            TWin32Peer::Mirror(what);
            ShowWindowAs(FLabel, FEdit.Visible());
            break;
        case TChange::Font:
            TWin32Peer::Mirror(what);
            SendMessageW(FLabel, WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), Redraw());
            break;
        default:
            TWin32Peer::Mirror(what);
            break;
        }
    }

private:
    void MirrorText()
    {
        FMirroring = true;
        SetWindowTextIfDifferent(Window(), FEdit.Text());
        FMirroring = false;
    }

    TLabeledEdit& FEdit;
    HWND FLabel = nullptr;
    bool FMirroring = false;
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TLabeledEdit& edit, HWND parent)
{
    return std::make_unique<TLabeledEditPeer>(edit, parent);
}

HWND PeerLabel(const TLabeledEdit& edit)
{
    const auto* peer = dynamic_cast<const TLabeledEditPeer*>(edit.Peer());
    return peer ? peer->Label() : nullptr;
}
