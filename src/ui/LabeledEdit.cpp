#include "ui/LabeledEdit.h"

#include "ui/Application.h"

TLabeledEdit::TLabeledEdit() { SetTabStop(true); }

void TLabeledEdit::SetText(UnicodeString text)
{
    text = LeftUnits(text, 32767);
    if (text == FText) return;
    FText = std::move(text);
    Changed(TChange::Text);
}

void TLabeledEdit::UserEditText(const UnicodeString& text) { SetText(text); }

void TLabeledEdit::SetLabelCaption(UnicodeString caption)
{
    FLabel.Caption = std::move(caption);
    PlaceLabel();
}

void TLabeledEdit::SetLabelSpacing(int spacing)
{
    FLabelSpacing = spacing;
    PlaceLabel();
}

void TLabeledEdit::SetBounds(int left, int top, int width, int height)
{
    TWinControl::SetBounds(left, top, width, height);
    PlaceLabel();
}

void TLabeledEdit::FontChanged()
{
    TWinControl::FontChanged();
    PlaceLabel();
}

void TLabeledEdit::PlaceLabel()
{
    const TTextSize size = MeasureText(Font(), FLabel.Caption);
    FLabel.Width = size.Width;
    FLabel.Height = size.Height;
    FLabel.Left = Left();
    FLabel.Top = Top() - size.Height - FLabelSpacing;
    Changed(TChange::Label);
}
