#pragma once
// TLabeledEdit: a single-line edit with a label above it, left-aligned, LabelSpacing pixels
// apart. The label's size follows its caption in the control's font.

#include "ui/Control.h"

struct TBoundLabel {
    UnicodeString Caption;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A label's rectangle in a platform's own pixels.
struct TLabelPlace {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TLabeledEdit : public TWinControl {
public:
    TLabeledEdit();

    static constexpr const char* LayoutName = "TLabeledEdit";
    // TWinControl's properties, the text, the label's caption and its spacing.
    static void DefineProperties(TLayoutProperties& properties);

    const UnicodeString& Text() const { return FText; }
    void SetText(UnicodeString text);

    const TBoundLabel& EditLabel() const { return FLabel; }
    // Where a platform that draws at numerator / denominator of its pixels per layout pixel
    // (144 / 96 on a Windows screen of 144 dpi) puts the label: its rectangle scaled, rounded
    // to the nearest pixel, and made at least as large as drawn, the size its caption takes
    // as the platform draws it there (a scaled font may come out a pixel larger than the
    // scaled measure), its left and bottom edges (the gap above the edit) kept.
    TLabelPlace LabelPlace(int numerator, int denominator, TTextSize drawn) const;
    void SetLabelCaption(UnicodeString caption);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int spacing);

    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override { PlaceLabel(); }

    // The longest text the edit holds, in code units; the peer gives its widget the same limit.
    static constexpr int MaxLength = 32767;

    // The selection, in code units from the start; the caret stands at its end.
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    void SetSelection(int start, int length);

    // User input, reported by the backend: the edit's new text, cut to MaxLength.
    void UserEditText(const UnicodeString& text);
    // The caret or selection moved.
    void UserSelect(int start, int length) { SetSelection(start, length); }
    // The focus came into the edit by Tab or Shift+Tab: its whole text is selected.
    void FocusEnteredByTab() override;

protected:
    void FontChanged() override;

private:
    void PlaceLabel();
    UnicodeString FText;
    TBoundLabel FLabel;
    int FLabelSpacing = 3;
    int FSelStart = 0;
    int FSelLength = 0;
};
