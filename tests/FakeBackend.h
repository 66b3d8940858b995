/*
 * Stands in for the display backend in tests. Showing a form makes it visible, selects its first
 * control and activates it, as a real window would. Each message box is appended to a vector the
 * caller owns instead of being shown.
 */
#pragma once
// A backend without a display: it records what would be shown.

#include "platform/Backend.h"
#include "platform/Form.h"

#include <vector>

struct TShownBox {
    UnicodeString Title;
    UnicodeString Text;
    TMessageKind Kind;
};

class TFakeBackend : public TBackend {
public:
    explicit TFakeBackend(std::vector<TShownBox>& boxes) : FBoxes(boxes) {}
    void ShowForm(TForm& form) override
    {
        form.SetVisible(true);
        form.SelectFirst();
        form.UserActivated();
    }
    // Returns at once, so code that runs the event loop goes straight on.
    void Run() override {}
    void Quit() override { ++QuitCalls; }
    void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) override
    {
        FBoxes.push_back({title, text, kind});
    }
    int QuitCalls = 0;

private:
    // Refers to the caller's vector, which must outlive this backend.
    std::vector<TShownBox>& FBoxes;
};
