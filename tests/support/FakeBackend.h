#pragma once
// A backend without a display: it records what would be shown.

#include "ui/Backend.h"
#include "ui/Form.h"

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
    void Run() override {}
    void Quit() override { ++QuitCalls; }
    void ShowMessageBox(const UnicodeString& title, const UnicodeString& text, TMessageKind kind) override
    {
        FBoxes.push_back({title, text, kind});
    }
    TTextSize MeasureText(const TFont& font, const UnicodeString& text) const override
    {
        ++MeasureCalls;
        // A measure of its own, so that a test can tell it from the controls' estimate:
        // 10 pixels per code unit, the font's character height plus a fifth.
        const int h = font.Height < 0 ? -font.Height : font.Height;
        return {10 * text.Length(), h + h / 5};
    }
    UnicodeString DecimalSeparator() const override { return Separator; }
    // The controls' own list: the fake has no list widget of its own.
    TInputTraits InputTraits() const override { return Traits; }
    UnicodeString ClipboardText() const override { return Clipboard; }
    void SetClipboardText(const UnicodeString& text) override { Clipboard = text; }

    int QuitCalls = 0;
    mutable int MeasureCalls = 0;
    UnicodeString Separator = u".";
    UnicodeString Clipboard;
    TInputTraits Traits{.NativeList = false};

private:
    std::vector<TShownBox>& FBoxes;
};
