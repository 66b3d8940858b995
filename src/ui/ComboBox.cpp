/*
 * Implements the combo box's editing rules. Each user entry point (keys, typing, paste, cut, the
 * widget's own edits, list choices, the wheel) builds the new text and hands it to EditTo or
 * ChooseEntry, which set the text, selection and ItemIndex together. The entry point then records
 * the earlier state as an undo step and raises OnChange. The program's setters go through the same
 * helpers but clear the history and raise no OnChange. Text is counted in UTF-16 code units, and
 * every path keeps the caret and selection off the middle of a surrogate pair; Changed tells the
 * peer what to update.
 */
#include "ui/ComboBox.h"

#include "ui/LayoutClass.h"
#include "ui/WindowHost.h"

#include <algorithm>
#include <cmath>

namespace {

// Whether entry begins with text, compared without regard to case.
bool BeginsWithIgnoringCase(std::u16string_view entry, std::u16string_view text)
{
    // A prefix longer than the entry never matches, and this check also keeps the loop inside
    // entry; an empty text matches every entry.
    if (text.size() > entry.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (LowerChar(entry[i]) != LowerChar(text[i])) return false;
    return true;
}

// Whether at lies between the two halves of a surrogate pair of text.
bool BetweenHalves(std::u16string_view text, int at)
{
    // Example: for "a" followed by a pair at units 1 and 2, only at == 2 lies between halves; 0, 1
    // and 3 do not.
    return at > 0 && at < static_cast<int>(text.size()) && IsHighSurrogate(text[static_cast<size_t>(at - 1)]) &&
           IsLowSurrogate(text[static_cast<size_t>(at)]);
}

}  // namespace

TComboBox::TComboBox() { SetTabStop(true); }

void TComboBox::SetItems(TStrings items)
{
    FItems = std::move(items);
    // The text itself is unchanged, so ItemIndex is looked up again among the new entries.
    FItemIndex = FItems.IndexOf(FText);
    ClearHistory();  // the steps' entries are gone
    // An open list still shows the old entries, so it is closed and its highlight cleared before
    // the peer hears of the new items.
    if (FDroppedDown) {
        FDroppedDown = false;
        FHighlight = -1;
        Changed(TChange::DropDown);
    }
    Changed(TChange::Items);
    Changed(TChange::EditState);
}

void TComboBox::SetText(UnicodeString text)
{
    // The caret goes to the end of the text as given; EditTo clamps it again if MaxLength shortens
    // the text.
    const int end = text.Length();
    ClearHistory();
    EditTo(std::move(text), end);
}

void TComboBox::SetItemIndex(int index)
{
    // Out-of-range indexes are ignored and leave the history alone; -1 is accepted and clears the
    // text.
    if (index < -1 || index >= FItems.Count()) return;
    ClearHistory();
    ChooseEntry(index);
}

void TComboBox::ChooseEntry(int index)
{
    // A choice replaces the whole text, so a half surrogate waiting from UserType is dropped.
    FPendingHigh = 0;
    FItemIndex = index;
    FText = index >= 0 ? FItems[index] : UnicodeString();
    FSelStart = 0;
    FSelLength = FText.Length();
    Changed(TChange::EditState);
}

void TComboBox::SetSelection(int start, int length)
{
    // Start is clamped first so that the bound for length, the units after start, is never
    // negative.
    start = std::clamp(start, 0, FText.Length());
    length = std::clamp(length, 0, FText.Length() - start);
    // Never between the halves of a pair: an edit there would leave each half on its own.
    int end = start + length;
    // Example: with a pair at units 1 and 2, SetSelection(2, 0) becomes start 1, length 0, and
    // SetSelection(0, 2) grows to end 3, length 3.
    if (BetweenHalves(FText.view(), start)) --start;
    if (length == 0)
        end = start;
    else if (BetweenHalves(FText.view(), end))
        ++end;
    length = end - start;
    // Returning early when nothing moved keeps a typing run open, so the widget reporting the same
    // caret again does not split an undo step.
    if (start == FSelStart && length == FSelLength) return;
    FSelStart = start;
    FSelLength = length;
    FRunOpen = false;  // the next key edits somewhere else
    FPendingHigh = 0;
    Changed(TChange::EditState);
}

int TComboBox::MatchingItem(const UnicodeString& text) const
{
    if (text.IsEmpty()) return -1;
    for (int i = 0; i < FItems.Count(); ++i)
        if (BeginsWithIgnoringCase(FItems[i].view(), text.view())) return i;
    return -1;
}

bool TComboBox::EditTo(UnicodeString text, int caret)
{
    FPendingHigh = 0;
    // The text is shortened to MaxLength before the comparison, so a text that differs only beyond
    // the limit counts as unchanged.
    text = LeftUnits(text, FMaxLength);
    const bool changed = text != FText;
    FText = std::move(text);
    FSelStart = std::clamp(caret, 0, FText.Length());
    if (BetweenHalves(FText.view(), FSelStart)) --FSelStart;
    FSelLength = 0;
    // Every edit recomputes ItemIndex this way, so an edit without completion leaves the entry the
    // text equals, or -1.
    FItemIndex = FItems.IndexOf(FText);
    Changed(TChange::EditState);
    return changed;
}

UnicodeString TComboBox::FitRoom(const UnicodeString& text) const
{
    // The room is MaxLength less the units outside the selection; e.g. MaxLength 255, a 250-unit
    // text with 10 selected: 15 units fit.
    return LeftUnits(text, FMaxLength - (FText.Length() - FSelLength));
}

UnicodeString TComboBox::Inserted(const UnicodeString& inserted, int& caret) const
{
    const std::u16string_view t = FText.view();
    // The caret is taken after the insertion and before the text that followed the selection is
    // appended.
    std::u16string n(t.substr(0, static_cast<size_t>(FSelStart)));
    n += inserted.view();
    caret = static_cast<int>(n.size());
    n += t.substr(static_cast<size_t>(FSelStart + FSelLength));
    return UnicodeString(std::move(n));
}

// Example: DropDownCount 8 with 3 entries gives 3; no entries, or a count below 1, gives 1.
int TComboBox::VisibleRows() const { return std::clamp(FDropDownCount, 1, std::max(1, FItems.Count())); }

void TComboBox::UserType(const UnicodeString& chars)
{
    std::u16string units(chars.view());
    // A character outside the BMP may come a unit at a time: its high half waits here.
    if (FPendingHigh && !units.empty() && IsLowSurrogate(units.front())) units.insert(units.begin(), FPendingHigh);
    FPendingHigh = 0;
    char16_t waiting = 0;
    // A trailing high half is held back so TypeText never sees a split pair; it is stored only
    // after TypeText, since EditTo resets FPendingHigh.
    if (!units.empty() && IsHighSurrogate(units.back())) {
        waiting = units.back();
        units.pop_back();
    }
    TypeText(UnicodeString(std::move(units)));
    FPendingHigh = waiting;
}

void TComboBox::UserCommit(const UnicodeString& text, int start, int length)
{
    start = std::clamp(start, 0, FText.Length());
    length = std::clamp(length, 0, FText.Length() - start);
    // When the range differs from the selection, SetSelection closes the typing run, so the commit
    // starts a new undo step.
    SetSelection(start, length);
    UserType(text);
}

void TComboBox::TypeText(const UnicodeString& chars)
{
    // Cleaning and fitting come before anything changes, so a refused key leaves text, selection
    // and history untouched.
    const UnicodeString fitting = FitRoom(CleanTypedText(chars, true));
    if (fitting.IsEmpty()) return;  // nothing typeable, or the box is full: the key is refused
    int caret = 0;
    const UnicodeString newText = Inserted(fitting, caret);

    TEditState before = State();
    // MatchingItem gives the first entry in list order that begins with the new text without
    // regard to case.
    const int match = FAutoComplete ? MatchingItem(newText) : -1;
    if (match < 0) {
        EditTo(newText, caret);
        Record(std::move(before), TEditKind::Typing);
        Fire(OnChange);
        return;
    }
    // The text as typed, followed by the rest of the entry, which is selected.
    const UnicodeString& entry = FItems[match];
    // Example: typing "p" after "a" with entry "Apple" gives newText "ap"; the text becomes
    // "apple" with SelStart 2 and SelLength 3, so the typed case stays and "ple" is selected for
    // the next key to replace.
    FText = newText + entry.SubString(newText.Length() + 1, entry.Length());
    FSelStart = newText.Length();
    FSelLength = entry.Length() - newText.Length();
    // Typing the next letter of a shown completion, "p" over "ple", leaves text and entry as they
    // were, so Record adds no step and no OnChange is raised.
    const bool newChoice = match != FItemIndex;
    FItemIndex = match;
    Record(std::move(before), TEditKind::Typing);
    Changed(TChange::EditState);
    if (newChoice) Fire(OnChange);
}

void TComboBox::UserBackspace()
{
    std::u16string t(FText.view());
    int caret = FSelStart;
    if (FSelLength > 0) {
        t.erase(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength));
    } else if (FSelStart > 0) {
        int n = 1;
        // A low half preceded by its high half goes as one character: with a pair at units 1 and 2
        // and the caret at 3, two units go and the caret lands at 1.
        if (FSelStart >= 2 && IsLowSurrogate(t[static_cast<size_t>(FSelStart - 1)]) &&
            IsHighSurrogate(t[static_cast<size_t>(FSelStart - 2)]))
            n = 2;
        t.erase(static_cast<size_t>(FSelStart - n), static_cast<size_t>(n));
        caret -= n;
    } else {
        return;  // nothing before the caret: nothing changes
    }
    // The state is taken after the early return, so a Backspace at the start records nothing;
    // FText is still the old text here because t is a separate string.
    TEditState before = State();
    EditTo(UnicodeString(std::move(t)), caret);
    Record(std::move(before), TEditKind::Backspace);
    Fire(OnChange);
}

void TComboBox::UserDelete()
{
    std::u16string t(FText.view());
    if (FSelLength > 0) {
        t.erase(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength));
    } else if (FSelStart < static_cast<int>(t.size())) {
        const size_t at = static_cast<size_t>(FSelStart);
        // Like Backspace, a high half followed by its low half is deleted as one character.
        const size_t n = at + 1 < t.size() && IsHighSurrogate(t[at]) && IsLowSurrogate(t[at + 1]) ? 2 : 1;
        t.erase(at, n);
    } else {
        return;
    }
    TEditState before = State();
    // Deleting forward removes only text at or after FSelStart, so the caret stays there.
    EditTo(UnicodeString(std::move(t)), FSelStart);
    Record(std::move(before), TEditKind::Delete);
    Fire(OnChange);
}

void TComboBox::UserPaste(const UnicodeString& text)
{
    const std::u16string_view firstLine = text.view().substr(0, text.view().find_first_of(u"\r\n"));
    const UnicodeString pasted = FitRoom(CleanTypedText(UnicodeString(firstLine), true));
    // An empty paste still deletes a selection; with no selection it changes nothing and records
    // nothing.
    if (pasted.IsEmpty() && FSelLength == 0) return;
    int caret = 0;
    UnicodeString n = Inserted(pasted, caret);
    TEditState before = State();
    const bool changed = EditTo(std::move(n), caret);
    // Other never joins a run, so each paste is an undo step of its own.
    Record(std::move(before), TEditKind::Other);
    if (changed) Fire(OnChange);
}

UnicodeString TComboBox::UserCut()
{
    if (FSelLength == 0) return {};
    // The +1 turns the 0-based SelStart into SubString's start, as in TypeText's completion.
    const UnicodeString cut = FText.SubString(FSelStart + 1, FSelLength);
    int caret = 0;
    // Inserting nothing in place of the selection leaves the rest of the text and puts the caret
    // where the selection began.
    UnicodeString rest = Inserted(UnicodeString(), caret);
    TEditState before = State();
    EditTo(std::move(rest), caret);
    Record(std::move(before), TEditKind::Other);
    Fire(OnChange);
    return cut;
}

void TComboBox::UserEditText(const UnicodeString& text, int caret)
{
    // What the edit widget changed by itself (its menu's paste, a drop, the middle button,
    // undo ...) lies between the longest common start and end of the old and the new text,
    // that end not reaching before the caret. Only that part is cut: at its first line break,
    // as a paste is, and to the room the rest of the text leaves. The rest stays as it was.
    const std::u16string_view before = FText.view();
    const std::u16string_view now = text.view();
    const size_t at = static_cast<size_t>(std::clamp(caret, 0, static_cast<int>(now.size())));
    // Example: old "abc", new "abXc", caret 3: the tail stops at 1 (the "c", bounded by the units
    // after the caret), the head reaches 2, and the inserted part is "X".
    size_t tail = 0;
    while (tail < before.size() && tail < now.size() - at &&
           before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    size_t head = 0;
    while (head < before.size() - tail && head < now.size() - tail && before[head] == now[head]) ++head;
    // The parts kept are whole characters: neither ends in half of a pair whose other half
    // lies in what was inserted, which is cleaned of halves.
    if (head > 0 && IsHighSurrogate(now[head - 1])) --head;
    if (tail > 0 && IsLowSurrogate(now[now.size() - tail])) --tail;

    const std::u16string_view inserted = now.substr(head, now.size() - tail - head);
    // Only the kept head and tail count against MaxLength; e.g. MaxLength 255 with head 100 and
    // tail 50 leaves 105 units for the insertion.
    const int room = FMaxLength - static_cast<int>(head + tail);
    const UnicodeString kept =
        LeftUnits(CleanTypedText(UnicodeString(inserted.substr(0, inserted.find_first_of(u"\r\n"))), true), room);
    TEditState was = State();
    bool changed;
    // When cleaning and cutting left the insertion intact, the widget's text and caret are taken
    // as they are; otherwise the text is rebuilt and the caret goes after the kept insertion.
    if (kept.view() == inserted) {
        changed = EditTo(text, caret);
    } else {
        std::u16string n(now.substr(0, head));
        n += kept.view();
        const int keptCaret = static_cast<int>(n.size());
        n += now.substr(now.size() - tail);
        changed = EditTo(UnicodeString(std::move(n)), keptCaret);
    }
    // Recorded as Other, so an edit made by the widget never joins a typing run.
    Record(std::move(was), TEditKind::Other);
    if (changed) Fire(OnChange);
}

void TComboBox::UserListClick(int index)
{
    if (index < 0 || index >= FItems.Count()) return;
    SetDroppedDown(false);
    UserChoose(index);
}

void TComboBox::UserListEnter(int index)
{
    // With no highlight (-1) the list just closes and the text stays as it is.
    if (index >= 0) UserHighlight(index);
    SetDroppedDown(false);
}

void TComboBox::UserSetText(const UnicodeString& text)
{
    const std::u16string_view v = text.view();
    // Only the first line is kept, cleaned and cut to MaxLength; the caret then goes to the end of
    // that line.
    const UnicodeString line = LeftUnits(CleanTypedText(UnicodeString(v.substr(0, v.find_first_of(u"\r\n"))), true), FMaxLength);
    TEditState before = State();
    const bool changed = EditTo(line, line.Length());
    Record(std::move(before), TEditKind::Other);
    if (changed) Fire(OnChange);
}

int TComboBox::UserChooseBeginningWith(const UnicodeString& prefix, int after)
{
    const int n = FItems.Count();
    if (n == 0) return -1;
    // Values outside -1 .. n-1 are clamped, so both too low and too high start the search at the
    // first entry; k runs from 1 to n, so every entry is tried once, the one at after last.
    // Example: 3 entries, after 1: tries 2, 0, 1.
    after = std::clamp(after, -1, n - 1);
    for (int k = 1; k <= n; ++k) {
        const int i = (after + k) % n;
        if (BeginsWithIgnoringCase(FItems[i].view(), prefix.view())) {
            UserChoose(i);
            return i;
        }
    }
    return -1;
}

void TComboBox::UserChoose(int index)
{
    if (index < 0 || index >= FItems.Count()) return;
    TEditState before = State();
    ChooseEntry(index);
    Record(std::move(before), TEditKind::Other);
    Fire(OnChange);
}

void TComboBox::UserHighlight(int index)
{
    if (index < 0 || index >= FItems.Count()) return;
    // Only an open list moves its highlight; a closed box still takes the entry below.
    if (FDroppedDown && FHighlight != index) {
        FHighlight = index;
        Changed(TChange::DropDown);
    }
    // When this entry is already chosen and its text is unchanged, only the whole text is
    // selected: no step and no OnChange.
    if (index == FItemIndex && FText == FItems[index]) {
        SetSelection(0, FText.Length());
        return;
    }
    UserChoose(index);
}

void TComboBox::FocusEnteredByTab()
{
    SetSelection(0, FText.Length());
    // Told also when the selection already was the whole text: the widget's may have moved.
    Changed(TChange::EditState);
}

void TComboBox::UserStep(int delta)
{
    const int n = FItems.Count();
    if (n == 0 || delta == 0) return;
    // Clamping delta to the count keeps FItemIndex + delta from overflowing. Example with 5
    // entries: from none chosen, +2 chooses index 1 and -1 does nothing; from index 4, +3 stays at
    // 4 and so does nothing.
    delta = std::clamp(delta, -n, n);
    int index;
    if (FItemIndex < 0)
        index = delta > 0 ? delta - 1 : -1;
    else
        index = std::clamp(FItemIndex + delta, 0, n - 1);
    if (index < 0 || index == FItemIndex) return;
    UserChoose(index);
}

bool TComboBox::UserWheel(double notches)
{
    if (!std::isfinite(notches) || notches == 0) return false;
    // Whenever the box does not take the wheel, the partial turn is dropped, so it cannot add to a
    // later turn.
    if (FDroppedDown || !CurrentInputTraits().WheelSteps || !Focused()) {
        FWheelRest = 0;
        return false;
    }
    // A turn the other way starts from nothing: what was short of a notch the old way is gone.
    if ((FWheelRest < 0) != (notches < 0)) FWheelRest = 0;
    // The rest is capped at the number of entries (at least 1), which is enough to step across the
    // whole list.
    const double limit = std::max(1, FItems.Count());
    FWheelRest = std::clamp(FWheelRest + notches, -limit, limit);
    // Eight eighths make a notch, though their sum may come out a hair short of one.
    const double whole = std::trunc(FWheelRest + std::copysign(1e-9, FWheelRest));
    // Example: 0.6 then 0.5 notches give a rest of 1.1: one whole notch away from the user, a step
    // up (UserStep(-1)), with 0.1 kept.
    FWheelRest -= whole;
    if (whole != 0) UserStep(-static_cast<int>(whole));
    return true;
}

void TComboBox::SetDroppedDown(bool open)
{
    // A list with no entries never opens, so an open list always has an entry to highlight.
    if (open && FItems.Count() == 0) open = false;
    if (open == FDroppedDown) return;
    FDroppedDown = open;
    FHighlight = open ? FItemIndex : -1;
    Changed(TChange::DropDown);
}

void TComboBox::UserDropDown(bool open) { SetDroppedDown(open); }

void TComboBox::MoveHighlight(int target)
{
    if (FItems.Count() == 0) return;
    UserHighlight(std::clamp(target, 0, FItems.Count() - 1));
}

bool TComboBox::ListKey(const TKeyInput& key)
{
    // A page moves one row less than the list shows, at least one: 8 visible rows page by 7.
    const int page = std::max(1, VisibleRows() - 1);
    const bool plain = key.None();
    switch (key.Key) {
    case TKey::Down:
        if (!plain) return false;
        MoveHighlight(FHighlight + 1);
        return true;
    case TKey::Up:
        if (!plain) return false;
        // With no highlight, Up and PageUp go to the first entry; Down from -1 reaches entry 0 as
        // well.
        MoveHighlight(FHighlight < 0 ? 0 : FHighlight - 1);
        return true;
    case TKey::PageDown:
        if (!plain) return false;
        MoveHighlight(FHighlight + page);
        return true;
    case TKey::PageUp:
        if (!plain) return false;
        MoveHighlight(FHighlight < 0 ? 0 : FHighlight - page);
        return true;
    case TKey::Home:
        if (!plain) return false;
        MoveHighlight(0);
        return true;
    case TKey::End:
        if (!plain) return false;
        MoveHighlight(FItems.Count() - 1);
        return true;
    case TKey::Enter:
        UserListEnter(FHighlight);
        return true;
    case TKey::Escape:
        SetDroppedDown(false);
        return true;
    case TKey::Tab:
        SetDroppedDown(false);
        return false;  // the focus moves on
    default:
        return false;
    }
}

bool TComboBox::UserKey(const TKeyInput& typed)
{
    const TInputTraits traits = CurrentInputTraits();
    // A key without text ends any wait for a low surrogate, so a half left from earlier typing is
    // not joined to later text.
    if (typed.Text.IsEmpty()) FPendingHigh = 0;
    // Commands are matched on the chord CommandChord gives, while whether the key types is decided
    // on the key as typed.
    const TKeyInput key = CommandChord(typed, traits);
    if (CommandKey(key, traits)) return true;
    // A key that is neither a command nor a typing chord is left to the widget.
    if (!ChordTypes(typed, traits)) return false;
    UserType(typed.Text);
    return true;
}

bool TComboBox::CommandKey(const TKeyInput& key, const TInputTraits& traits)
{
    const unsigned mods = key.Shift;
    // The list keys work the same open or closed.
    if ((key.Key == TKey::F4 && key.None()) || ((key.Key == TKey::Down || key.Key == TKey::Up) && key.Only(ssAlt))) {
        SetDroppedDown(!FDroppedDown);
        return true;
    }
    if (FDroppedDown) {
        // A platform's own open list handles its keys itself; only the toggles above are taken
        // from it.
        if (traits.NativeList) return false;
        // Keys the list leaves fall through to the commands below; Tab closes the list first and
        // then ends as not taken.
        if (ListKey(key)) return true;
    }
    switch (key.Key) {
    case TKey::Z:
        if (key.Only(ssCtrl)) {
            UserUndo();
            return true;
        }
        if (key.Only(ssCtrl | ssShift)) {
            UserRedo();
            return true;
        }
        return false;
    case TKey::Y:
        if (!key.Only(ssCtrl)) return false;
        UserRedo();
        return true;
    case TKey::A:
        if (!key.Only(ssCtrl)) return false;
        SetSelection(0, FText.Length());
        return true;
    case TKey::X:
        if (!key.Only(ssCtrl)) return false;
        break;  // cut, below
    case TKey::V:
        if (!key.Only(ssCtrl)) return false;
        if (traits.ClipboardEvents) return false;
        UserPaste(ClipboardText());
        return true;
    case TKey::Insert:
        if (!key.Only(ssShift)) return false;  // Ctrl+Insert copies: the widget's
        if (traits.ClipboardEvents) return false;
        UserPaste(ClipboardText());
        return true;
    case TKey::Backspace:
        if (key.Only(ssAlt)) {
            UserUndo();
            return true;
        }
        if (mods & (ssCtrl | ssAlt)) return false;  // a word at a time: the widget's, reported as an edit
        UserBackspace();
        return true;
    case TKey::Delete:
        if (key.Only(ssShift)) break;  // cut, below
        if (!key.None()) return false;
        UserDelete();
        return true;
    case TKey::Up:
    case TKey::Down:
        if (!key.None()) return false;
        UserStep(key.Key == TKey::Up ? -1 : +1);
        return true;
    case TKey::Enter:
    case TKey::PageUp:
    case TKey::PageDown:
        // The closed box neither takes an entry by Enter nor pages through its entries.
        return key.None() || key.Only(ssShift);
    default:
        return false;
    }
    // Cut.
    if (traits.ClipboardEvents) return false;
    // An empty selection cuts nothing, but the key is still taken.
    if (FSelLength > 0) SetClipboardText(UserCut());
    return true;
}

void TComboBox::Record(TEditState before, TEditKind kind)
{
    // An edit that changed neither the text nor the entry, such as a refused key, adds no step and
    // leaves the run and the redo steps as they were.
    if (before.Text == FText && before.ItemIndex == FItemIndex) return;
    // Example: typing "a", "b" and "c" at one place gives one step holding the text before "a"; a
    // following Backspace starts a new step, as does every Other edit.
    const bool joins = kind != TEditKind::Other && FRunOpen && FRunKind == kind && !FUndo.empty();
    if (!joins) {
        FUndo.push_back(std::move(before));
        // Beyond kUndoLimit the oldest step is dropped from the front of the deque.
        if (static_cast<int>(FUndo.size()) > kUndoLimit) FUndo.pop_front();
    }
    FRedo.clear();
    FRunOpen = kind != TEditKind::Other;
    FRunKind = kind;
}

void TComboBox::Restore(TEditState state)
{
    const bool changed = state.Text != FText || state.ItemIndex != FItemIndex;
    FText = std::move(state.Text);
    FSelStart = state.SelStart;
    FSelLength = state.SelLength;
    FItemIndex = state.ItemIndex;
    // Undo and redo close the run, so the next typed key starts a new step rather than extending a
    // restored one.
    FRunOpen = false;
    Changed(TChange::EditState);
    if (changed) Fire(OnChange);
}

void TComboBox::UserUndo()
{
    if (FUndo.empty()) return;
    // The current state goes onto the other stack first, so undo followed by redo returns exactly
    // here, selection included.
    FRedo.push_back(State());
    TEditState state = std::move(FUndo.back());
    FUndo.pop_back();
    Restore(std::move(state));
}

void TComboBox::UserRedo()
{
    if (FRedo.empty()) return;
    FUndo.push_back(State());
    TEditState state = std::move(FRedo.back());
    FRedo.pop_back();
    Restore(std::move(state));
}

void TComboBox::ClearHistory()
{
    FUndo.clear();
    FRedo.clear();
    FRunOpen = false;
}

void TComboBox::DefineProperties(TLayoutProperties& p)
{
    TWinControl::DefineProperties(p);
    p.Add<TComboBox>("Text", [](TComboBox& c, const TLayoutValue& v) { c.SetText(v.AsCaption()); });
    p.Add<TComboBox>("ItemIndex", [](TComboBox& c, const TLayoutValue& v) {
        const int index = v.AsInt();
        // An index the entries loaded so far do not have is rejected, so Items.Strings has to come
        // before ItemIndex in the layout.
        if (index < -1 || index >= c.Items().Count()) throw TBadValue{"no such entry (Items come first)"};
        c.SetItemIndex(index);
    });
    p.Add<TComboBox>("DropDownCount", [](TComboBox& c, const TLayoutValue& v) { c.SetDropDownCount(v.AsInt()); });
    p.Add<TComboBox>("AutoComplete", [](TComboBox& c, const TLayoutValue& v) { c.SetAutoComplete(v.AsBool()); });
    p.Add<TComboBox>("Items.Strings", [](TComboBox& c, const TLayoutValue& v) {
        TStrings items;
        for (const UnicodeString& s : v.AsStringList()) items.Add(s);
        // Keep the text as it stands: loading the entries chooses none of them.
        const UnicodeString text = c.Text();
        c.SetItems(std::move(items));
        c.SetText(text);
    });
    p.AddEvent("OnChange", &TComboBox::OnChange);
}
