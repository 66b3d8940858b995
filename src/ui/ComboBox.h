#pragma once
// TComboBox: an editable text with a drop-down list of entries, auto-completing typed text
// against them. The rules of editing live here; the peer only reports keys and choices.
//
// ItemIndex (the chosen entry) follows the text: after auto-completion it is the completed
// entry, after a choice from the list the chosen one, and after any other edit the entry the
// text equals exactly, or -1. OnChange is raised for user edits and choices only, never for
// the setters. Text, ItemIndex and the selection reach the peer together, as one
// TChange::EditState.
//
// The box keeps the undo history of the user's edits. Each step holds the text, selection and
// ItemIndex from before it; what the box adds by itself (a completion's selected rest) belongs
// to the step of the key that caused it. A run of typed characters, of Backspaces or of
// Deletes at the place the previous one left is one step, as in the platforms' edit widgets;
// moving the caret ends the run. What the program writes (SetText, SetItemIndex, SetItems)
// starts a new history, as a widget's setText does. The peer maps its platform's undo and
// redo gestures to UserUndo and UserRedo, and asks CanUndo/CanRedo for its menu.

#include "base/StringList.h"
#include "ui/Control.h"
#include "ui/Input.h"

#include <deque>
#include <vector>

class TComboBox : public TWinControl {
public:
    TComboBox();

    static constexpr const char* LayoutName = "TComboBox";
    // TWinControl's properties, the text, the entries (Items.Strings, before ItemIndex), the
    // chosen entry, the list's rows, the completion and OnChange.
    static void DefineProperties(TLayoutProperties& properties);

    const TStrings& Items() const { return FItems; }
    void SetItems(TStrings items);

    const UnicodeString& Text() const { return FText; }
    void SetText(UnicodeString text);

    int ItemIndex() const { return FItemIndex; }
    // Chooses entry index (its text becomes the box's text); -1 clears the text.
    void SetItemIndex(int index);

    // The selection, in code units from the start; the caret stands at its end.
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    void SetSelection(int start, int length);

    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int count) { FDropDownCount = count; Changed(TChange::Items); }
    // The rows the open list shows at a time: DropDownCount, but at least one and no more
    // than there are entries. Every backend's list is this high.
    int VisibleRows() const;
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool v) { FAutoComplete = v; }
    // The longest text the box holds, in code units; the peer gives its widget the same limit.
    // A size name needs about ten. 255 leaves room for whatever else a user pastes, and keeps
    // every key answered within a frame whatever the text: the edit widgets lay the whole text
    // out again on each change, at a cost that grows with the square of a run of combining
    // marks (a full 32,767-unit text of them took 0.4 s per key).
    int MaxLength() const { return FMaxLength; }

    // Whether the list is open. Opening it highlights the chosen entry (none when there is
    // none); the peer opens and closes its widget's list to match.
    bool DroppedDown() const { return FDroppedDown; }
    void SetDroppedDown(bool open);
    // The entry highlighted in the open list, or -1.
    int Highlight() const { return FHighlight; }

    TNotifyEvent OnChange;

    // User input, reported by the backend.
    // A key, with the text it types. Returns whether the box took it; a key it leaves (caret
    // moves, selecting, copy, a chord of the desktop's, and every key of a platform's own
    // open list but the typing ones) is the widget's to handle as it does, except that the
    // widget must not type a text the box did not (see ChordTypes).
    // The box's keys, as CommandChord reads the chord: Ctrl+Z and Alt+Backspace undo; Ctrl+Y
    // and Ctrl+Shift+Z redo; Ctrl+X and Shift+Delete cut; Ctrl+V and Shift+Insert paste;
    // Ctrl+A selects all; Backspace and Delete; F4, Alt+Down and Alt+Up open and close the
    // list; on the closed box Up and Down step to the neighbouring entry and Enter, PageUp and
    // PageDown change nothing; in a list the box moves itself, the arrows, Home, End and the
    // page keys move the highlight (its entry goes into the box at once), Enter confirms it
    // and closes the list, Escape and Tab close it. A key that is none of these and whose
    // chord types (ChordTypes) types its text, also while the list is open.
    bool UserKey(const TKeyInput& key);
    // Typed characters (one, or what an input method commits) in place of the selection or at
    // the caret, completing as typing does. Control characters are dropped and full-width
    // Latin letters and digits enter as their ASCII forms; what does not fit the room left is
    // cut. A platform may hand a character outside the BMP over in two calls, a unit each:
    // a high surrogate waits for its low one, and a half without its other half is dropped.
    void UserType(const UnicodeString& chars);
    // An input method commits text in place of units start .. start + length of the box's
    // text (reconverting or correcting what is there): that range becomes the selection and
    // text is typed in its place.
    void UserCommit(const UnicodeString& text, int start, int length);
    void UserBackspace();
    // The Delete key: the selection, or else the character after the caret.
    void UserDelete();
    // Pasted text in place of the selection, cut at its first line break, cleaned as typed
    // text is and cut to the room left.
    void UserPaste(const UnicodeString& text);
    // Cuts the selection; returns the text cut, for the clipboard.
    UnicodeString UserCut();
    // Any other edit the widget made by itself (cut, its menu's paste, a drop ...): the
    // new text and caret. What it inserted is cut at its first line break and to MaxLength;
    // the rest of the text stays.
    void UserEditText(const UnicodeString& text, int caret);
    // The caret or selection moved.
    void UserSelect(int start, int length) { SetSelection(start, length); }
    // An entry was chosen from the open list (a click): it becomes the text, selected, and
    // OnChange is raised, also for the entry already chosen.
    void UserChoose(int index);
    // The keyboard moved the highlight in the open list (arrow keys, Home, End, paging;
    // Enter confirms the highlighted entry the same way): the entry becomes the text,
    // selected, and OnChange is raised when that changed the box. A highlight that follows
    // the mouse is not reported; the list's closing changes nothing.
    void UserHighlight(int index);
    // Up (-1) or Down (+1) on the closed box: the neighbouring entry is chosen; a larger
    // delta goes as many entries on, as far as the list goes. From no entry chosen, a step
    // down starts at the first entry and a step up does nothing.
    void UserStep(int delta);
    // The mouse wheel over the box, in notches, fractions of one included (a fine wheel, a
    // touchpad): positive turned away from the user. On a platform whose wheel steps entries,
    // while the box has the focus and its list is closed, the box takes the wheel: each
    // whole notch away from the user is a step up, and what is short of a notch is kept for
    // the next turn the same way. Returns whether the box took the wheel.
    bool UserWheel(double notches);
    // A click on entry index of the open list: the list closes and the entry is chosen
    // (UserChoose).
    void UserListClick(int index);
    // Enter in the open list on entry index, the one highlighted there (-1 for none): the
    // entry becomes the text as a highlight moved by a key does (UserHighlight), and the list
    // closes.
    void UserListEnter(int index);
    // Another program or an assistive technology replaced the box's whole text (a window
    // message, an accessibility client's SetValue): taken as the user's edit, its first line
    // cleaned as a paste is and cut to MaxLength, the caret at its end. OnChange is raised
    // when that changed the box.
    void UserSetText(const UnicodeString& text);
    // Another program chooses an entry by its beginning (as Windows' CB_SELECTSTRING does):
    // the first entry after entry after (-1: from the first), going round the list, that
    // begins with prefix without regard to case is chosen. Returns it, or -1 when none does
    // (nothing changes then).
    int UserChooseBeginningWith(const UnicodeString& prefix, int after);
    // The platform's list opened or closed by itself (its button, a click outside).
    void UserDropDown(bool open);

    // Undo puts the text, selection and chosen entry back as they were before the last step;
    // redo takes the step again. Either raises OnChange when the text or the entry changes.
    // Nothing happens when there is no such step.
    void UserUndo();
    void UserRedo();
    bool CanUndo() const { return !FUndo.empty(); }
    bool CanRedo() const { return !FRedo.empty(); }
    // The number of steps kept; older ones are forgotten.
    static constexpr int kUndoLimit = 100;

    // The focus came into the box by Tab or Shift+Tab: its whole text is selected.
    void FocusEnteredByTab() override;

private:
    struct TEditState {
        UnicodeString Text;
        int SelStart, SelLength, ItemIndex;
    };
    // What kind of edit a step is: runs of the first three at one place merge into one step.
    enum class TEditKind { Typing, Backspace, Delete, Other };

    // Typed text, whole characters only, in place of the selection, completing.
    void TypeText(const UnicodeString& chars);
    // Replaces the text and selection without a choice; returns whether the text changed.
    bool EditTo(UnicodeString text, int caret);
    void ChooseEntry(int index);
    // The text with inserted in place of the selection, the caret after it.
    UnicodeString Inserted(const UnicodeString& inserted, int& caret) const;
    // What of text fits in place of the selection.
    UnicodeString FitRoom(const UnicodeString& text) const;
    bool ListKey(const TKeyInput& key);
    // The box's commands (every key of UserKey but typing).
    bool CommandKey(const TKeyInput& key, const TInputTraits& traits);
    void MoveHighlight(int target);
    int MatchingItem(const UnicodeString& text) const;

    TEditState State() const { return {FText, FSelStart, FSelLength, FItemIndex}; }
    // After a user's edit: when it changed the text or the chosen entry, before becomes an
    // undo step (or the current run's step stays) and the redo steps are dropped.
    void Record(TEditState before, TEditKind kind);
    void Restore(TEditState state);
    void ClearHistory();

    TStrings FItems;
    UnicodeString FText;
    int FItemIndex = -1;
    int FSelStart = 0;
    int FSelLength = 0;
    int FDropDownCount = 8;
    bool FAutoComplete = true;
    double FWheelRest = 0;  // the wheel's turn short of a notch, in notches
    char16_t FPendingHigh = 0;  // a high surrogate typed on its own, waiting for its low one
    bool FDroppedDown = false;
    int FHighlight = -1;
    int FMaxLength = 255;
    std::deque<TEditState> FUndo;
    std::vector<TEditState> FRedo;
    // The kind of the last step while a further edit of that kind can join it.
    bool FRunOpen = false;
    TEditKind FRunKind = TEditKind::Other;
};
