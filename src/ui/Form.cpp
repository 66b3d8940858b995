/*
 * Implements the top-level form. The form acts as the focus record for everything on it, walks its
 * tab stops for Tab and Shift+Tab, and runs the close sequence through OnClose and the window
 * host. A file-level pointer tracks the active form, so OnActivate fires only when the active form
 * changes. Backend input arrives through the User* methods, and layout loading uses FindMethod,
 * BindField and the properties from DefineProperties.
 */
#include "ui/Form.h"

#include "base/Exception.h"
#include "ui/WindowHost.h"
#include "ui/Input.h"

#include <algorithm>

namespace {

// The form that was last the application's active window; stays set while another
// program is in front, so coming back raises nothing.
TForm* gActiveForm = nullptr;

// The walk is depth-first in tab order. A hidden control is skipped along with all its children,
// while a visible control without TabStop still adds its children; a panel without TabStop holding
// two edits yields the two edits.
void CollectTabStops(const TWinControl& parent, std::vector<TWinControl*>& out)
{
    for (TWinControl* w : parent.TabList()) {
        if (!w->Visible()) continue;
        if (w->TabStop() && w->CanFocus()) out.push_back(w);
        CollectTabStops(*w, out);
    }
}

}  // namespace

TForm* ParentForm(TControl& control)
{
    for (TControl* c = &control; c; c = c->Parent())
        if (auto* form = dynamic_cast<TForm*>(c)) return form;
    return nullptr;
}

TForm::TForm()
{
    SetVisible(false);
    SetParentFont(false);
}

TForm::~TForm()
{
    // This clears the pointer so that it never refers to a destroyed form.
    if (gActiveForm == this) gActiveForm = nullptr;
    // The controls go before the form's own window.
    FActiveControl = nullptr;
    // Releasing the owned controls here, before TWinControl's destructor runs, lets each child's
    // SetParent(nullptr) still reach this form's control list and focus record.
    DestroyComponents();
}

void TForm::SetActiveControl(TWinControl* control)
{
    FActiveControl = control;
    // Passing nullptr clears the record without telling any peer; otherwise the newly focused
    // control's peer gets a Focus change.
    if (control) control->Changed(TChange::Focus);
}

TWinControl* TForm::FindNextControl(TWinControl* current, bool forward) const
{
    std::vector<TWinControl*> stops;
    // The list is rebuilt on every call, so it always reflects the current visibility, TabStop and
    // tab order.
    CollectTabStops(*this, stops);
    if (stops.empty()) return nullptr;
    const auto it = std::find(stops.begin(), stops.end(), current);
    // When current is not a stop (nullptr, hidden, or not on this form), the search starts at the
    // first stop going forward or the last going back.
    if (it == stops.end()) return forward ? stops.front() : stops.back();
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    const auto i = it - stops.begin();
    // Adding n before the second modulo keeps the index non-negative. With 3 stops, going back
    // from i = 0 gives (-1 % 3 + 3) % 3 = 2, the last stop; going forward from i = 2 gives 0.
    return stops[static_cast<size_t>(((i + (forward ? 1 : -1)) % n + n) % n)];
}

void TForm::SelectFirst()
{
    if (TWinControl* first = FindNextControl(nullptr, true)) first->SetFocus();
}

bool TForm::Close()
{
    // A handler may change this default.
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) {
        bool completed = false;
        DispatchEvent([&] {
            OnClose(this, action);
            completed = true;
        });
        if (!completed) return false;  // the handler failed: the window stays open
    }
    if (action == TCloseAction::caNone) return false;
    // Closing the main form ends the program, and the window with it.
    if (TWindowHost* host = WindowHost(); host && host->EndOnClose(*this)) return true;
    // Minimizing leaves Visible set and only prompts the peer. Both caHide and caFree simply hide
    // the form here.
    if (action == TCloseAction::caMinimize) {
        SetWindowState(TWindowState::wsMinimized);
        Changed(TChange::Visible);
    } else {
        SetVisible(false);
    }
    return true;
}

void TForm::UserActivated()
{
    if (gActiveForm == this) return;
    gActiveForm = this;
    // Fire raises nothing while the form is loading, yet the form is still recorded as active.
    Fire(OnActivate);
}

void TForm::UserFocusChanged(TWinControl* control, TFocusReason reason)
{
    // The focus is recorded directly, not through SetActiveControl, so no Focus change is sent
    // back to the peer that reported it.
    FActiveControl = control;
    if (control && reason == TFocusReason::Tab) control->FocusEnteredByTab();
}

bool TForm::UserKey(const TKeyInput& typed)
{
    const TKeyInput key = CommandChord(typed, CurrentInputTraits());
    // Only Tab alone or Shift+Tab is taken; Ctrl+Tab, for example, returns false.
    if (key.Key != TKey::Tab || !(key.None() || key.Only(ssShift))) return false;
    const bool forward = key.None();
    TWinControl* next = FindNextControl(FActiveControl, forward);
    if (!next) return false;
    // When the traits say Tab leaves at the ends, a move that would wrap to the first stop (the
    // last for Shift+Tab) is refused and the key passes on. With no active control, the move is
    // allowed.
    if (CurrentInputTraits().TabLeavesAtEnds && FActiveControl && next == FindNextControl(nullptr, forward))
        return false;  // past the last stop: out of the page, as its other fields do
    next->SetFocus();
    // SetFocus records the control and notifies its peer before the control learns that the focus
    // came by Tab.
    next->FocusEnteredByTab();
    return true;
}

const TForm::TMethod* TForm::FindMethod(std::string_view name) const
{
    const auto it = FMethods.find(name);
    return it == FMethods.end() ? nullptr : &it->second;
}

bool TForm::BindField(const std::string& name, TComponent* component)
{
    const auto it = FFields.find(name);
    if (it == FFields.end()) return false;
    // The registered closure dynamic_casts to the field's class and fails only on a mismatch.
    if (!it->second(component))
        throw Exception(UnicodeString::FromUtf8("The field \"" + name + "\" cannot hold this kind of control."));
    return true;
}

void TForm::DefineProperties(TLayoutProperties& p)
{
    TWinControl::DefineProperties(p);
    // The client size maps straight onto Width and Height.
    p.Add<TForm>("ClientWidth", [](TForm& c, const TLayoutValue& v) { c.SetClientWidth(v.AsInt()); });
    p.Add<TForm>("ClientHeight", [](TForm& c, const TLayoutValue& v) { c.SetClientHeight(v.AsInt()); });
    p.Add<TForm>("Scaled", [](TForm& c, const TLayoutValue& v) { c.SetScaled(v.AsBool()); });
    p.Add<TForm>("PixelsPerInch", [](TForm& c, const TLayoutValue& v) { c.SetPixelsPerInch(v.AsInt()); });
    p.Add<TForm>("TextHeight", [](TForm& c, const TLayoutValue& v) { c.SetTextHeight(v.AsInt()); });
    p.Add<TForm>("OldCreateOrder", [](TForm& c, const TLayoutValue& v) { c.SetOldCreateOrder(v.AsBool()); });
    p.Add<TForm>("Position", [](TForm& c, const TLayoutValue& v) {
        static const std::map<std::string, TPosition, std::less<>> names = {
            {"poDesigned", TPosition::poDesigned},
            {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
            {"poScreenCenter", TPosition::poScreenCenter}};
        c.SetPosition(v.AsEnum(names));
    });
    // Event entries bind to the form's member handlers rather than to setters.
    p.AddEvent("OnActivate", &TForm::OnActivate);
    p.AddEvent("OnClose", &TForm::OnClose);
}
