#pragma once
// TForm: a top-level window. It records which of its controls has the focus, raises
// OnActivate when it becomes the application's active window and OnClose when it closes,
// and binds the names a layout uses to its fields and event methods.

#include "ui/Control.h"
#include "ui/Input.h"
#include "ui/LayoutClass.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

// How the focus moved: by Tab or Shift+Tab, or any other way (a click, the program, the
// window becoming active).
enum class TFocusReason { Tab, Other };

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
// Where the window first appears: at Left/Top (poDesigned), or where the window manager
// places it (poDefaultPosOnly), or centred on the screen.
enum class TPosition { poDesigned, poDefaultPosOnly, poScreenCenter };

class TForm : public TWinControl, public TFocusRecord, public TLayoutMethods {
public:
    TForm();
    ~TForm() override;

    // TWinControl's properties, the client size, the design-time values, the placement and
    // the form's events.
    static void DefineProperties(TLayoutProperties& properties);

    // The client area; for a form Width and Height are the client size too.
    int ClientWidth() const { return Width(); }
    int ClientHeight() const { return Height(); }
    void SetClientWidth(int v) { SetWidth(v); }
    void SetClientHeight(int v) { SetHeight(v); }

    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int v) { FPixelsPerInch = v; }
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int v) { FTextHeight = v; }
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v) { FWindowState = v; }

    TNotifyEvent OnActivate;
    TCloseEvent OnClose;

    // The control that has the focus, or will have it when the form is shown.
    TWinControl* ActiveControl() const override { return FActiveControl; }
    void SetActiveControl(TWinControl* control) override;
    // The next tab stop after current (before it when forward is false), wrapping around;
    // from nullptr the first one. nullptr when the form has no tab stop.
    TWinControl* FindNextControl(TWinControl* current, bool forward) const;
    // Focuses the first tab stop.
    void SelectFirst();

    // Closes the form: raises OnClose, whose Action may keep it open; closing the
    // application's main form ends the application. Returns whether it closed.
    bool Close();

    // User input, reported by the backend.
    // The window became the application's active window.
    void UserActivated();
    // The user asked to close the window (its close button, Alt+F4).
    void UserClose() { Close(); }
    // The focus moved to control (nullptr: to no control of this form), by the means reason
    // says; coming by Tab, the control is told so.
    void UserFocusChanged(TWinControl* control, TFocusReason reason = TFocusReason::Other);
    // A key that no control took. Tab and Shift+Tab walk the tab stops, wrapping around at
    // the ends (on a page they leave it there instead, see TInputTraits::TabLeavesAtEnds);
    // returns whether the form took the key.
    bool UserKey(const TKeyInput& key);

    // Names a layout can bind.
    using TMethod = TLayoutMethod;
    const TMethod* FindMethod(std::string_view name) const override;
    // Stores component in the field registered under its name; false when no field is
    // registered there; throws Exception when the field's class does not fit.
    bool BindField(const std::string& name, TComponent* component);
    // The class name the form's layout must name for the form itself.
    virtual std::string ClassName() const { return "TForm"; }

protected:
    void RegisterMethod(std::string name, TNotifyEvent method) { FMethods[std::move(name)] = std::move(method); }
    void RegisterMethod(std::string name, TCloseEvent method) { FMethods[std::move(name)] = std::move(method); }
    template <class T>
    void RegisterField(std::string name, T*& field)
    {
        FFields[std::move(name)] = [&field](TComponent* c) {
            T* typed = dynamic_cast<T*>(c);
            if (!typed) return false;
            field = typed;
            return true;
        };
    }

private:
    bool FScaled = true;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FOldCreateOrder = false;
    TWindowState FWindowState = TWindowState::wsNormal;
    TPosition FPosition = TPosition::poDesigned;
    TWinControl* FActiveControl = nullptr;
    std::map<std::string, TMethod, std::less<>> FMethods;
    std::map<std::string, std::function<bool(TComponent*)>, std::less<>> FFields;
};

// The form control lies on (itself for a form); nullptr when it lies on none.
TForm* ParentForm(TControl& control);
