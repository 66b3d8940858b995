#pragma once
// TComboBox: an editable text with a drop-down list of entries, auto-completing typed text
// against them. The rules of editing live here; the peer only reports keys and choices.
//
// ItemIndex (the chosen entry) follows the text: after auto-completion it is the completed
// entry, after a choice from the list the chosen one, and after any other edit the entry the
// text equals exactly, or -1. OnChange is raised for user edits and choices only, never for
// the setters. Text, ItemIndex and the selection reach the peer together, as one
// TChange::EditState.

#include "base/StringList.h"
#include "ui/Control.h"

class TComboBox : public TWinControl {
public:
    TComboBox();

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
    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool v) { FAutoComplete = v; }
    // The longest text the box holds, in code units; the peer gives its widget the same limit.
    // A size name needs about ten. 255 leaves room for whatever else a user pastes, and keeps
    // every key answered within a frame whatever the text: the edit widgets lay the whole text
    // out again on each change, at a cost that grows with the square of a run of combining
    // marks (a full 32,767-unit text of them took 0.4 s per key).
    int MaxLength() const { return FMaxLength; }

    TNotifyEvent OnChange;

    // User input, reported by the backend.
    // Typed characters (usually one; an input method may commit several) in place of the
    // selection or at the caret.
    void UserType(const UnicodeString& chars);
    void UserBackspace();
    // The Delete key: the selection, or else the character after the caret.
    void UserDelete();
    // Pasted text in place of the selection, cut at its first line break.
    void UserPaste(const UnicodeString& text);
    // Any other edit the widget made by itself (cut, undo, its menu's paste, a drop ...): the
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
    // Up (-1) or Down (+1) on the closed box: the neighbouring entry is chosen.
    void UserStep(int delta);

    // The focus came into the box by Tab or Shift+Tab: its whole text is selected.
    void FocusEnteredByTab() override;

private:
    // Replaces the text and selection without a choice; returns whether the text changed.
    bool EditTo(UnicodeString text, int caret);
    int MatchingItem(const UnicodeString& text) const;

    TStrings FItems;
    UnicodeString FText;
    int FItemIndex = -1;
    int FSelStart = 0;
    int FSelLength = 0;
    int FDropDownCount = 8;
    bool FAutoComplete = true;
    int FMaxLength = 255;
};
