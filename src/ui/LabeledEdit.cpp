/*
 * Keeps the edit's text, a selection that stays inside that text, and the label's rectangle.
 * PlaceLabel measures the caption in the control's font and puts it above the edit whenever the
 * caption, spacing, bounds or font change, and again at Loaded. LabelPlace turns that rectangle
 * into a platform's pixels.
 */
#include "ui/LabeledEdit.h"

#include "ui/LayoutClass.h"
#include "ui/WindowHost.h"

#include <algorithm>
#include <limits>

TLabeledEdit::TLabeledEdit() { SetTabStop(true); }

void TLabeledEdit::SetText(UnicodeString text)
{
    // Cut before comparing, so a text that equals the current one once cut counts as no change.
    text = LeftUnits(text, MaxLength);
    if (text == FText) return;
    FText = std::move(text);
    // Keeps the selection inside the new text: cutting a 10-unit text to 4 moves start 6, length 3
    // to start 4, length 0.
    FSelStart = std::min(FSelStart, FText.Length());
    FSelLength = std::min(FSelLength, FText.Length() - FSelStart);
    Changed(TChange::Text);
}

void TLabeledEdit::UserEditText(const UnicodeString& text) { SetText(text); }

void TLabeledEdit::SetSelection(int start, int length)
{
    start = std::clamp(start, 0, FText.Length());
    // Start is clamped first, so the length can never reach past the end.
    length = std::clamp(length, 0, FText.Length() - start);
    if (start == FSelStart && length == FSelLength) return;
    FSelStart = start;
    FSelLength = length;
    Changed(TChange::Selection);
}

void TLabeledEdit::FocusEnteredByTab()
{
    FSelStart = 0;
    FSelLength = FText.Length();
    // Told also when the selection already was the whole text: the widget's may have moved.
    Changed(TChange::Selection);
}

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

namespace {

// length * numerator / denominator, rounded to the nearest, halves away from zero.
int ScaledLength(int length, int numerator, int denominator)
{
    // A denominator of zero or less, or a ratio of one, leaves the length unscaled.
    if (denominator <= 0 || numerator == denominator) return length;
    const long long product = static_cast<long long>(length) * numerator;
    const long long half = denominator / 2;
    // Rounds the magnitude, then restores the sign: 5 × 3 / 2 is 7.5 and gives 8, and −5 gives −8.
    const long long scaled = product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(std::clamp<long long>(scaled, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

TLabelPlace TLabeledEdit::LabelPlace(int numerator, int denominator, TTextSize drawn) const
{
    const int scaledHeight = ScaledLength(std::max(0, FLabel.Height), numerator, denominator);
    const int width = std::max(ScaledLength(std::max(0, FLabel.Width), numerator, denominator), drawn.Width);
    const int height = std::max(scaledHeight, drawn.Height);
    const int left = ScaledLength(FLabel.Left, numerator, denominator);
    // At 3 / 2, a label at top −16 with height 13 scales to height 20 and bottom −4. Drawn 22
    // high, it then starts at −26.
    const int bottom = ScaledLength(FLabel.Top, numerator, denominator) + scaledHeight;
    return {left, bottom - height, width, height};
}

void TLabeledEdit::PlaceLabel()
{
    const TTextSize size = MeasureText(Font(), FLabel.Caption);
    FLabel.Width = size.Width;
    FLabel.Height = size.Height;
    FLabel.Left = Left();
    // The label sits above the edit by the spacing: edit top 40, caption 13 high and spacing 3
    // give label top 24.
    FLabel.Top = Top() - size.Height - FLabelSpacing;
    Changed(TChange::Label);
}

void TLabeledEdit::DefineProperties(TLayoutProperties& p)
{
    TWinControl::DefineProperties(p);
    p.Add<TLabeledEdit>("Text", [](TLabeledEdit& c, const TLayoutValue& v) { c.SetText(v.AsCaption()); });
    p.Add<TLabeledEdit>("EditLabel.Caption",
                        [](TLabeledEdit& c, const TLayoutValue& v) { c.SetLabelCaption(v.AsCaption()); });
    p.Add<TLabeledEdit>("LabelSpacing", [](TLabeledEdit& c, const TLayoutValue& v) { c.SetLabelSpacing(v.AsInt()); });
}
