// The peer of a labelled edit: an EDIT and a STATIC label above it.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/LabeledEdit.h"
#include "ui/win32/Win32Accessible.h"
#include "ui/win32/Win32Convert.h"

#include <algorithm>
#include <utility>

namespace {

class TLabeledEditPeer : public TWin32Peer {
public:
    TLabeledEditPeer(TLabeledEdit& edit, HWND parent) : TWin32Peer(edit), FEdit(edit)
    {
        const RECT place = LabelPlace(DpiOf(parent));
        FLabel = CreateWindowExW(0, L"STATIC", WideOf(edit.EditLabel().Caption),
                                 WS_CHILD | SS_LEFT | SS_NOPREFIX | (edit.Visible() ? WS_VISIBLE : 0), place.left,
                                 place.top, place.right - place.left, place.bottom - place.top, parent, nullptr,
                                 ProgramInstance(), nullptr);
        HWND line = CreateChild(WS_EX_CLIENTEDGE, L"EDIT", WideOf(edit.Text()), ES_AUTOHSCROLL | ES_LEFT, parent);
        if (!FLabel || !line) {
            if (FLabel) DestroyWindow(FLabel);
            if (line) DestroyWindow(line);
            throw Exception(u"A labelled edit could not be created.");
        }
        Hook(FLabel);
        Attach(line);
        SendMessageW(line, EM_SETLIMITTEXT, static_cast<WPARAM>(TLabeledEdit::MaxLength), 0);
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
        // The text and the caret the edit left go to the control together; only then is
        // what the control made of them shown.
        FReporting = true;
        Guarded([&] { FEdit.UserEditText(text); });
        ReportSelection();
        FReporting = false;
        MirrorText();
        MirrorSelection();
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        if (window == Window() && !FMirroring && message == WM_SETTEXT) {
            // Another program sets the text: the control takes it, cut to its room, and the
            // edit shows what it holds.
            const UnicodeString set = TextParameter(lParam);
            FReporting = true;
            Guarded([&] { FEdit.UserEditText(set); });
            FReporting = false;
            MirrorText();
            MirrorSelection();
            result = TRUE;
            return true;
        }
        if (window == Window() && !FMirroring && MayMoveCaret(message, wParam)) {
            result = Default(window, message, wParam, lParam);
            ReportSelection();
            if (message == WM_SETFOCUS) FocusEntered();
            return true;
        }
        return TWin32Peer::Message(window, message, wParam, lParam, result);
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        if (FReporting && (what == TChange::Text || what == TChange::Selection)) return;
        switch (what) {
        case TChange::Text:
            MirrorText();
            MirrorSelection();
            break;
        case TChange::Selection:
            MirrorSelection();
            break;
        case TChange::Label: {
            const UnicodeString& caption = FEdit.EditLabel().Caption;
            // The label just before the edit in window order is the edit's name to a screen
            // reader, which learns of a new caption only when told.
            const bool renamed = !HasText(FLabel, caption);
            SetWindowTextIfDifferent(FLabel, caption);
            if (renamed && !MirroringAll()) NotifyNameChange(Window());
            const RECT place = LabelPlace(Dpi());
            PlaceWindow(FLabel, place.left, place.top, place.right - place.left, place.bottom - place.top);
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

    void Rescale() override
    {
        TWin32Peer::Rescale();
        Mirror(TChange::Label);
    }

private:
    // The label's rectangle at dpi, as the control places it for the caption drawn in the
    // font at that DPI.
    RECT LabelPlace(int dpi) const
    {
        const TLabelPlace place =
            FEdit.LabelPlace(dpi, kLayoutDpi, MeasureTextWithGdi(FEdit.Font(), FEdit.EditLabel().Caption, dpi));
        return {place.Left, place.Top, place.Left + place.Width, place.Top + place.Height};
    }

    void MirrorText()
    {
        FMirroring = true;
        SetWindowTextIfDifferent(Window(), FEdit.Text());
        FMirroring = false;
    }

    std::pair<int, int> EditSelection() const { return EditSelectionOf(Window()); }

    void MirrorSelection()
    {
        const int start = FEdit.SelStart(), length = FEdit.SelLength();
        if (EditSelection() == std::pair(start, length)) return;
        FMirroring = true;
        SendMessageW(Window(), EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + length));
        FMirroring = false;
    }

    // The selection where the user moved it goes to the control.
    void ReportSelection()
    {
        if (FMirroring || !HasText(Window(), FEdit.Text())) return;  // a text the control cut
        const auto [start, length] = EditSelection();
        if (start == FEdit.SelStart() && length == FEdit.SelLength()) return;
        Guarded([&, start = start, length = length] { FEdit.UserSelect(start, length); });
    }

    TLabeledEdit& FEdit;
    HWND FLabel = nullptr;
    bool FMirroring = false;
    bool FReporting = false;  // the edit's own change is being reported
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
