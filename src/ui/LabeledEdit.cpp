#include "ui/LabeledEdit.h"

#include "ui/Application.h"
#include "base/NumberFormat.h"

#include <cmath>

namespace {

// Without a toolkit: a rough width from the font height, wide characters twice as wide.
TTextSize EstimateText(const TFont& font, const UnicodeString& text)
{
    const int h = font.Height < 0 ? -font.Height : font.Height;
    int width = 0;
    for (char16_t c : text.view()) width += c < 0x2E80 ? (h * 3 + 4) / 5 : h;
    return {width, (h * 6 + 4) / 5};
}

}  // namespace

TTextSize MeasureText(const TFont& font, const UnicodeString& text)
{
    if (Application)
        if (const TBackend* backend = Application->Backend()) return backend->MeasureText(font, text);
    return EstimateText(font, text);
}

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
