#pragma once
// TLabeledEdit: a single-line edit with a label above it, left-aligned, LabelSpacing pixels
// apart. The label's size follows its caption in the control's font.

#include "ui/Control.h"

struct TBoundLabel {
    UnicodeString Caption;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TLabeledEdit : public TWinControl {
public:
    TLabeledEdit();

    const UnicodeString& Text() const { return FText; }
    void SetText(UnicodeString text);

    const TBoundLabel& EditLabel() const { return FLabel; }
    void SetLabelCaption(UnicodeString caption);
    int LabelSpacing() const { return FLabelSpacing; }
    void SetLabelSpacing(int spacing);

    void SetBounds(int left, int top, int width, int height) override;
    void Loaded() override { PlaceLabel(); }

    // User input, reported by the backend: the edit's new text (at most 32,767 code units).
    void UserEditText(const UnicodeString& text);

protected:
    void FontChanged() override;

private:
    void PlaceLabel();
    UnicodeString FText;
    TBoundLabel FLabel;
    int FLabelSpacing = 3;
};
