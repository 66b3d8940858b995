// The peer of a combo box: a CBS_DROPDOWN COMBOBOX whose edit is subclassed, so that every
// key, character, paste, cut, input method result and mouse edit goes to the control, which
// decides; so do the messages with which another program sets the box's text or entry.

#include "ui/win32/Win32Peers.h"

#include "base/Exception.h"
#include "ui/ComboBox.h"
#include "ui/win32/Win32Accessible.h"
#include "ui/win32/Win32Convert.h"

#include <commctrl.h>
#include <imm.h>
#include <oleacc.h>
#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

namespace {

// Posted to the combo box's window once the list's notifications have come.
constexpr UINT kSettle = WM_APP + 2;

class TComboBoxPeer : public TWin32Peer {
public:
    TComboBoxPeer(TComboBox& box, HWND parent) : TWin32Peer(box), FBox(box)
    {
        HWND combo = CreateChild(0, L"COMBOBOX", L"", WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, parent);
        if (!combo) throw Exception(u"A combo box could not be created.");
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        if (!GetComboBoxInfo(combo, &info) || !info.hwndItem) {
            DestroyWindow(combo);
            throw Exception(u"The edit of a combo box could not be found.");
        }
        FEdit = info.hwndItem;
        Attach(combo);
        Hook(FEdit);
        SendMessageW(combo, CB_LIMITTEXT, static_cast<WPARAM>(box.MaxLength()), 0);
        // The heights follow the font and the entries, but are worked out once, at the end:
        // each try at the field's height costs the box a relayout.
        FPlacing = false;
        MirrorAll();
        FPlacing = true;
        MirrorBounds();
    }

    HWND FocusWindow() const override { return FEdit; }

    void WindowDestroyed(HWND window) override
    {
        if (window == FEdit) FEdit = nullptr;
        TWin32Peer::WindowDestroyed(window);
    }
    HWND Edit() const { return FEdit; }

    void Command(WORD code) override
    {
        if (FMirroring) return;
        switch (code) {
        case CBN_SELENDOK:
            FChoice = true;  // the list closes with a choice (a click on an entry, Return)
            [[fallthrough]];
        case CBN_DROPDOWN:
        case CBN_SELCHANGE:
        case CBN_SELENDCANCEL:
        case CBN_CLOSEUP:
            // The system is in the middle of a sequence of its own (opening or closing the
            // list, writing the entry into the edit): what it amounts to is read once it is
            // done.
            if (!FSettlePending && PostMessageW(Window(), kSettle, 0, 0)) FSettlePending = true;
            break;
        case CBN_EDITCHANGE:
            // An edit the edit made on its own is an edit of the user's.
            TakeEditText();
            break;
        default:
            break;
        }
    }

    bool Message(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override
    {
        // Named by its hint, the box and its edit alike: no label of its own lies before it
        // in window order (and wine names a combo box only through this answer).
        if (message == WM_GETOBJECT && window == Window())
            return AnswerGetObject(window, wParam, lParam, FBox.Hint(), ROLE_SYSTEM_COMBOBOX, result);
        if (message == WM_GETOBJECT && window == FEdit)
            return AnswerGetObject(window, wParam, lParam, FBox.Hint(), 0, result);
        if (window == FEdit) return EditMessage(message, wParam, lParam, result);
        if (window == Window() && message == kSettle) {
            Settle();
            result = 0;
            return true;
        }
        if (window == Window() && !FMirroring && OutsideMessage(message, wParam, lParam, result)) return true;
        if (window == Window() && message == WM_MOUSEWHEEL && Wheel(wParam)) {
            result = 0;
            return true;
        }
        return TWin32Peer::Message(window, message, wParam, lParam, result);
    }

    bool UserKey(const TKeyInput& key) override
    {
        ReportSelection();
        const bool taken = FBox.UserKey(key);
        MirrorEdit();
        return taken;
    }

protected:
    bool Focusable() const override { return true; }

    void Mirror(TChange what) override
    {
        switch (what) {
        case TChange::Items:
            MirrorItems();
            break;
        case TChange::EditState:
            MirrorEdit();
            break;
        case TChange::DropDown:
            MirrorDropDown();
            break;
        case TChange::Bounds:
            MirrorBounds();
            break;
        case TChange::Hint:
            if (!MirroringAll()) {
                NotifyNameChange(Window());
                NotifyNameChange(FEdit);
            }
            break;
        case TChange::Font:
            TWin32Peer::Mirror(what);
            MirrorBounds();  // the field's and the entries' heights follow the font
            break;
        default:
            TWin32Peer::Mirror(what);
            break;
        }
    }

private:
    bool EditMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        if (FMirroring) return false;
        switch (message) {
        case WM_CHAR: {
            // A key's character, with the modifiers held: the control decides whether it types.
            // One it leaves is the edit's only when it types nothing there: Enter and Escape,
            // which close the open list with or without a choice (CBN_SELENDOK,
            // CBN_SELENDCANCEL), and a command's character (Ctrl+C copies the selection).
            bool taken = false;
            const TKeyInput key = CharInputOf(static_cast<wchar_t>(wParam));
            Edit([&] { taken = FBox.UserKey(key); });
            if (!taken && LeftToWidget(key)) {
                FReturned = wParam == VK_RETURN && Dropped();
                result = Default(FEdit, WM_CHAR, wParam, lParam);
                return true;
            }
            result = 0;
            return true;
        }
        case WM_IME_CHAR: {
            // An input method's character: committed, so typed whatever modifiers are held.
            const char16_t unit[] = {static_cast<char16_t>(wParam), u'\0'};
            Edit([&] { FBox.UserType(UnicodeString(unit)); });
            result = 0;
            return true;
        }
        case WM_IME_COMPOSITION:
            if (lParam & GCS_RESULTSTR) {
                ImeResult();
                result = 0;
                return true;
            }
            return false;
        case WM_IME_REQUEST:
            return ImeRequest(wParam, lParam, result);
        case WM_PASTE:
            Edit([this] { FBox.UserPaste(ClipboardText()); });
            result = 0;
            return true;
        case WM_CUT:
            Edit([this] {
                const UnicodeString cut = FBox.UserCut();
                if (!cut.IsEmpty()) SetClipboardText(cut);  // a cut of nothing leaves the clipboard
            });
            result = 0;
            return true;
        case WM_CLEAR:
            if (FBox.SelLength() > 0) Edit([this] { FBox.UserDelete(); });
            result = 0;
            return true;
        case WM_UNDO:
        case EM_UNDO:
            // The edit's own undo buffer is emptied each time the control's text is set in
            // it: the box's history answers instead.
            result = FBox.CanUndo();
            Edit([this] { FBox.UserUndo(); });
            return true;
        case EM_CANUNDO:
            result = FBox.CanUndo();
            return true;
        case EM_REPLACESEL: {
            // Text put in place of the selection by another program: pasted.
            const UnicodeString text = TextParameter(lParam);
            Edit([&] { FBox.UserPaste(text); });
            result = 0;
            return true;
        }
        case WM_SETTEXT:
            // Set by another program (the system's own combo box sets its edit's text from
            // this thread, and such a text is read once its sequence is done, see Settle).
            if (!InSendMessage()) return false;
            SetTextFromOutside(lParam, result);
            return true;
        case WM_CONTEXTMENU:
            ContextMenu(lParam);
            result = 0;
            return true;
        case WM_MOUSEWHEEL:
            if (Wheel(wParam)) {
                result = 0;
                return true;
            }
            return false;
        default:
            if (!MayMoveCaret(message, wParam)) return false;
            result = Default(FEdit, message, wParam, lParam);
            ReportSelection();
            if (message == WM_SETFOCUS) FocusEntered();
            return true;
        }
    }

    // What another program (automation, a screen reader's SetValue) sends to the box to set
    // its text or choose an entry: it reaches the control as the user's input does, which
    // cuts a text to the box's room, and the box shows what the control made of it.
    bool OutsideMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
    {
        switch (message) {
        case WM_SETTEXT:
            SetTextFromOutside(lParam, result);
            return true;
        case CB_SETCURSEL: {
            const int index = static_cast<int>(static_cast<INT_PTR>(wParam));
            const bool entry = index >= 0 && index < FBox.Items().Count();
            // -1 clears the text, as the system's box does; any other number is no entry.
            if (entry || index == -1)
                Edit([&] {
                    if (entry)
                        FBox.UserChoose(index);
                    else
                        FBox.UserSetText(UnicodeString());
                });
            result = entry ? index : CB_ERR;
            return true;
        }
        case CB_SELECTSTRING: {
            const UnicodeString prefix = TextParameter(lParam);
            int chosen = -1;
            Edit([&] { chosen = FBox.UserChooseBeginningWith(prefix, static_cast<int>(static_cast<INT_PTR>(wParam))); });
            result = chosen >= 0 ? chosen : CB_ERR;
            return true;
        }
        default:
            return false;
        }
    }

    void SetTextFromOutside(LPARAM lParam, LRESULT& result)
    {
        const UnicodeString text = TextParameter(lParam);
        Edit([&] { FBox.UserSetText(text); });
        result = TRUE;
    }

    // An input method that reconverts what the box holds asks for its text around the
    // selection (IMR_RECONVERTSTRING) and then says which part it replaces
    // (IMR_CONFIRMRECONVERTSTRING): that part becomes the control's selection, and the result
    // that follows is typed in its place.
    bool ImeRequest(WPARAM request, LPARAM lParam, LRESULT& result)
    {
        auto* reconvert = reinterpret_cast<RECONVERTSTRING*>(lParam);
        const UnicodeString& text = FBox.Text();
        const DWORD chars = static_cast<DWORD>(text.Length());
        if (request == IMR_RECONVERTSTRING) {
            const DWORD size = sizeof(RECONVERTSTRING) + (chars + 1) * sizeof(wchar_t);
            result = size;
            if (!reconvert) return true;
            if (reconvert->dwSize < size) {
                result = 0;
                return true;
            }
            reconvert->dwVersion = 0;
            reconvert->dwStrLen = chars;
            reconvert->dwStrOffset = sizeof(RECONVERTSTRING);
            reconvert->dwCompStrLen = reconvert->dwTargetStrLen = static_cast<DWORD>(FBox.SelLength());
            reconvert->dwCompStrOffset = reconvert->dwTargetStrOffset = static_cast<DWORD>(FBox.SelStart()) * sizeof(wchar_t);
            auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<BYTE*>(reconvert) + sizeof(RECONVERTSTRING));
            std::copy_n(WideOf(text), chars + 1, out);
            return true;
        }
        if (request == IMR_CONFIRMRECONVERTSTRING) {
            if (!reconvert) {
                result = FALSE;
                return true;
            }
            const int start = static_cast<int>(std::min<DWORD>(reconvert->dwCompStrOffset / sizeof(wchar_t), chars));
            const int length = static_cast<int>(std::min<DWORD>(reconvert->dwCompStrLen, chars - static_cast<DWORD>(start)));
            Edit([&] { FBox.UserSelect(start, length); });
            result = TRUE;
            return true;
        }
        return false;
    }

    void ImeResult()
    {
        HIMC context = ImmGetContext(FEdit);
        if (!context) return;
        const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
        UnicodeString text;
        if (bytes > 0) {
            std::u16string chars(static_cast<size_t>(bytes) / sizeof(wchar_t), u'\0');
            const LONG got = ImmGetCompositionStringW(context, GCS_RESULTSTR, chars.data(), static_cast<DWORD>(bytes));
            chars.resize(got > 0 ? static_cast<size_t>(got) / sizeof(wchar_t) : 0);
            text = UnicodeString(std::move(chars));
        }
        ImmReleaseContext(FEdit, context);
        if (!text.IsEmpty()) Edit([&] { FBox.UserType(text); });
    }

    // After the list's notifications: an entry the system has put into the edit is the
    // control's too. While the list is open that is the highlighted entry, and M, D and H
    // follow the highlight; a choice closes the list. Anything else the system wrote into
    // the edit (it empties it when the list closes with nothing highlighted) gives way to the
    // control's text.
    void Settle()
    {
        FSettlePending = false;
        const bool choice = std::exchange(FChoice, false);
        const bool returned = std::exchange(FReturned, false);
        const bool open = Dropped();
        const int index = CurrentIndex();
        const bool entryShown = index >= 0 && index < FBox.Items().Count() && HasText(FEdit, FBox.Items()[index]);
        Guarded([&] {
            if (choice && entryShown) {
                // The list closed with a choice: Return on its highlight, or a click.
                if (returned)
                    FBox.UserListEnter(index);
                else
                    FBox.UserListClick(index);
                return;
            }
            // The list opened or closed by the system (its button, a click outside), and a
            // highlight the keys moved.
            if (open != FBox.DroppedDown()) FBox.UserDropDown(open);
            if (entryShown && (index != FBox.ItemIndex() || !HasText(FEdit, FBox.Text()))) FBox.UserHighlight(index);
        });
        MirrorEdit();
    }

    // The edit's own menu, as the edit shows it, but with Undo enabled by the box's history
    // (the edit asks its own, emptied buffer). Where the system keeps no such menu, the edit
    // shows its own.
    void ContextMenu(LPARAM lParam)
    {
        HMENU menu = LoadMenuW(GetModuleHandleW(L"user32.dll"), L"EDITMENU");
        HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
        if (!popup) {
            if (menu) DestroyMenu(menu);
            Default(FEdit, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(FEdit), lParam);
            ReportSelection();
            return;
        }
        ReportSelection();
        const bool selected = FBox.SelLength() > 0;
        const auto enable = [&](UINT command, bool on) {
            EnableMenuItem(popup, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
        };
        enable(EM_UNDO, FBox.CanUndo());
        enable(WM_CUT, selected);
        enable(WM_COPY, selected);
        enable(WM_PASTE, IsClipboardFormatAvailable(CF_UNICODETEXT));
        enable(WM_CLEAR, selected);
        enable(EM_SETSEL, FBox.SelStart() > 0 || FBox.SelLength() < FBox.Text().Length());

        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (at.x == -1 && at.y == -1) {  // from the keyboard: at the edit's centre
            RECT client;
            GetClientRect(FEdit, &client);
            at = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
            ClientToScreen(FEdit, &at);
        }
        if (GetFocus() != FEdit) SetFocus(FEdit);
        const UINT command = static_cast<UINT>(TrackPopupMenu(
            popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, FEdit, nullptr));
        DestroyMenu(menu);
        // The chosen entry reaches the edit as the message it stands for, as from the edit's
        // own menu.
        HWND edit = FEdit;
        if (!edit) return;  // the window went while the menu was open
        switch (command) {
        case EM_UNDO: SendMessageW(edit, WM_UNDO, 0, 0); break;
        case WM_CUT:
        case WM_COPY:
        case WM_PASTE:
        case WM_CLEAR: SendMessageW(edit, command, 0, 0); break;
        case EM_SETSEL: SendMessageW(edit, EM_SETSEL, 0, -1); break;
        default: break;
        }
    }

    // The wheel over the box or its edit, in notches (WHEEL_DELTA each, a fine wheel's
    // smaller turns as fractions). What the control leaves goes to the open list, which
    // scrolls; never to the closed box, whose own handling would step its entries behind the
    // control's back.
    bool Wheel(WPARAM wParam)
    {
        const double notches = static_cast<double>(GET_WHEEL_DELTA_WPARAM(wParam)) / WHEEL_DELTA;
        bool taken = false;
        Edit([&] { taken = FBox.UserWheel(notches); });
        return taken || !Dropped();
    }

    // Runs an edit of the control's, with the selection the user sees, and shows the result.
    void Edit(const std::function<void()>& call)
    {
        ReportSelection();
        Guarded(call);
        MirrorEdit();
    }

    std::pair<int, int> EditSelection() const { return EditSelectionOf(FEdit); }

    // The edit's selection, where the user moved it, goes to the control. Within an edit of
    // the system's own the text differs; that edit is reported on its own.
    void ReportSelection()
    {
        if (FMirroring || !HasText(FEdit, FBox.Text())) return;
        const auto [start, length] = EditSelection();
        if (start == FBox.SelStart() && length == FBox.SelLength()) return;
        Guarded([&, start = start, length = length] { FBox.UserSelect(start, length); });
    }

    void TakeEditText()
    {
        if (FMirroring) return;
        if (!HasText(FEdit, FBox.Text())) {
            const UnicodeString text = WindowText(FEdit);
            const int caret = EditSelection().first + EditSelection().second;
            Guarded([&] { FBox.UserEditText(text, caret); });
        }
        MirrorEdit();
    }

    int CurrentIndex() const { return static_cast<int>(SendMessageW(Window(), CB_GETCURSEL, 0, 0)); }
    bool Dropped() const { return SendMessageW(Window(), CB_GETDROPPEDSTATE, 0, 0) != 0; }

    // The text, the chosen entry and the selection, together: choosing an entry in the
    // system's box rewrites its text and selection.
    void MirrorEdit()
    {
        if (FMirroring) return;
        FMirroring = true;
        if (CurrentIndex() != FBox.ItemIndex())
            SendMessageW(Window(), CB_SETCURSEL, static_cast<WPARAM>(FBox.ItemIndex()), 0);
        SetWindowTextIfDifferent(FEdit, FBox.Text());
        const int start = FBox.SelStart(), length = FBox.SelLength();
        if (EditSelection() != std::pair(start, length))
            SendMessageW(FEdit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(start + length));
        FMirroring = false;
    }

    // The list open or closed as the control says. Opening it and closing it, the system
    // writes into the edit; the control's text is shown again after.
    void MirrorDropDown()
    {
        if (FMirroring || FBox.DroppedDown() == Dropped()) return;
        FMirroring = true;
        SendMessageW(Window(), CB_SHOWDROPDOWN, FBox.DroppedDown() ? TRUE : FALSE, 0);
        FMirroring = false;
        MirrorEdit();
    }

    void MirrorItems()
    {
        FMirroring = true;
        SendMessageW(Window(), CB_RESETCONTENT, 0, 0);
        for (const UnicodeString& item : FBox.Items().view())
            SendMessageW(Window(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideOf(item)));
        SendMessageW(Window(), CB_SETMINVISIBLE, static_cast<WPARAM>(FBox.VisibleRows()), 0);
        FMirroring = false;
        MirrorBounds();
        MirrorEdit();
    }

    // The control's height is the closed box's: the edit field is made as high as that, and
    // the window's height also holds the open list, DropDownCount entries high.
    void MirrorBounds()
    {
        if (!FPlacing) return;
        HWND combo = Window();
        const int dpi = Dpi();
        const int height = std::max(1, Scaled(FBox.Height(), dpi));
        const int item = std::max(1, static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0)));
        const int rows = FBox.VisibleRows();
        PlaceWindow(combo, Scaled(FBox.Left(), dpi), Scaled(FBox.Top(), dpi), Scaled(std::max(0, FBox.Width()), dpi),
                    height + rows * item + 2);
        // The closed box's window is as high as its edit field and the field's frame: the
        // field is made as high as that leaves. (What CB_GETITEMHEIGHT reports need not be
        // what CB_SETITEMHEIGHT was given, so the window's height is what is compared.)
        int field = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        for (int i = 0; i < 3 && field > 0; ++i) {
            RECT closed;
            GetWindowRect(combo, &closed);
            const int difference = height - (closed.bottom - closed.top);
            if (difference == 0 || field + difference < 1) break;
            field += difference;
            SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
        }
    }

    TComboBox& FBox;
    HWND FEdit = nullptr;
    bool FMirroring = false;
    bool FSettlePending = false;
    bool FChoice = false;
    bool FReturned = false;  // Return closed the open list
    bool FPlacing = true;  // MirrorBounds places the box (off while the peer is made)
};

}  // namespace

std::unique_ptr<TWin32Peer> MakeChildPeer(TComboBox& box, HWND parent)
{
    return std::make_unique<TComboBoxPeer>(box, parent);
}

HWND PeerComboEdit(const TComboBox& box)
{
    const auto* peer = dynamic_cast<const TComboBoxPeer*>(box.Peer());
    return peer ? peer->Edit() : nullptr;
}
