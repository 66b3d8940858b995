/*
 * Copies the main window's state into named text fields: the size box's text, index and list
 * state, the three edits' values, two edit labels, the focused control's name, and the bolt or nut
 * choice with both images' visibility. "highlight" is present only while the list is dropped down,
 * and "sel" only for some focus targets.
 */
#include "support/ScenarioControls.h"

#include "forms/Quorvel_.h"

TObserved ObserveControls(const TQuorvel_Form1& form)
{
    TObserved o;
    const TComboBox& box = *form.cboxTapSize;
    o["text"] = box.Text();
    o["index"] = UnicodeString::FromUtf8(std::to_string(box.ItemIndex()));
    o["list"] = ListField(box.DroppedDown());
    if (box.DroppedDown()) o["highlight"] = UnicodeString::FromUtf8(std::to_string(box.Highlight()));
    o["values"] = JoinedField({form.leditM->Text(), form.leditD->Text(), form.leditH->Text()});
    o["labels"] = JoinedField({form.leditD->EditLabel().Caption, form.leditH->EditLabel().Caption});
    const TWinControl* focus = form.ActiveControl();
    o["focus"] = focus ? focus->Name() : UnicodeString(u"none");
    // Any other focused control, or none, leaves "sel" out.
    if (focus == &box) {
        o["sel"] = SelectionField(box.SelStart(), box.SelLength());
    } else if (const auto* edit = dynamic_cast<const TLabeledEdit*>(focus)) {
        o["sel"] = SelectionField(edit->SelStart(), edit->SelLength());
    }
    o["kind"] = KindField(form.rbtnBolt->Checked(), form.rbtnNut->Checked(), form.Image1->Visible(), form.Image2->Visible());
    return o;
}
