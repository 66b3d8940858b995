/*
 * A form that shows bolt or nut dimensions for the thread size chosen in cboxTapSize. Construction
 * registers the form's fields and handlers by name and then reads the layout. FormActivate builds
 * the working table from the combo box's items. rbtnBoltClick and cboxTapSizeChange refresh the
 * display, and FormClose frees the table. CurrentSize keeps the last row found, so a size with no
 * row leaves the previous values shown.
 */
#include "forms/Quorvel_.h"

#include "base/NumberFormat.h"
#include "base/Resources.h"
#include "ui/LayoutReader.h"

TQuorvel_Form1* Quorvel_Form1 = nullptr;

namespace {

// Label captions: a word, an ASCII space and a full-width capital letter.
const UnicodeString kBoltD = u"ボルト頭直径 \uFF24";
const UnicodeString kBoltH = u"ボルト頭高さ \uFF28";
const UnicodeString kNutD = u"ナット幅 \uFF24";
const UnicodeString kNutH = u"ナット厚さ \uFF28";

std::string_view EmbeddedLayout()
{
    // Throws when the layout resource is missing, since the form has nothing to build from without
    // it.
    const auto bytes = ResourceOrThrow("Quorvel_.layout");
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

TQuorvel_Form1::TQuorvel_Form1() : TQuorvel_Form1(EmbeddedLayout()) {}

TQuorvel_Form1::TQuorvel_Form1(std::string_view layout)
{
    // The names are registered before the layout is read, so the reader can match the layout's
    // field and handler names against them.
    RegisterNames();
    ReadLayout(*this, layout);
}

void TQuorvel_Form1::RegisterNames()
{
    RegisterField("Panel1", Panel1);
    RegisterField("RadioGroup1", RadioGroup1);
    RegisterField("rbtnBolt", rbtnBolt);
    RegisterField("rbtnNut", rbtnNut);
    RegisterField("Image1", Image1);
    RegisterField("Image2", Image2);
    RegisterField("cboxTapSize", cboxTapSize);
    RegisterField("leditM", leditM);
    RegisterField("leditD", leditD);
    RegisterField("leditH", leditH);
    RegisterMethod("rbtnBoltClick", TNotifyEvent([this](TObject* s) { rbtnBoltClick(s); }));
    RegisterMethod("FormActivate", TNotifyEvent([this](TObject* s) { FormActivate(s); }));
    RegisterMethod("cboxTapSizeChange", TNotifyEvent([this](TObject* s) { cboxTapSizeChange(s); }));
    RegisterMethod("FormClose", TCloseEvent([this](TObject* s, TCloseAction& a) { FormClose(s, a); }));
}

void TQuorvel_Form1::ShowKind()
{
    // Each picture follows its radio button, and the D and H captions switch to those of the
    // checked kind.
    Image1->SetVisible(rbtnBolt->Checked());
    Image2->SetVisible(rbtnNut->Checked());
    if (rbtnBolt->Checked()) {
        leditD->SetLabelCaption(kBoltD);
        leditH->SetLabelCaption(kBoltH);
    } else {
        leditD->SetLabelCaption(kNutD);
        leditH->SetLabelCaption(kNutH);
    }
}

void TQuorvel_Form1::FormActivate(TObject*)
{
    const TStrings& items = cboxTapSize->Items();
    // The new table replaces (and releases) the one of an earlier activation only once it
    // has been built in full.
    auto table = BuildTapSizeTable(items.view());
    // The count comes from the same items, so FindTapSize scans exactly the rows that were built.
    TapSizeTable = std::move(table);
    TapSizeCount = items.Count();
    // Only the pictures and captions are refreshed here; the edits keep their text until a size or
    // kind changes.
    ShowKind();
}

void TQuorvel_Form1::rbtnBoltClick(TObject*)
{
    ShowKind();
    ShowDimensions();
}

void TQuorvel_Form1::cboxTapSizeChange(TObject*) { ShowDimensions(); }

void TQuorvel_Form1::ShowDimensions()
{
    const std::int32_t key = TapSizeKey(cboxTapSize->Text());
    // When no row matches, for example after FormClose has reset the table so that FindTapSize
    // returns nullptr, CurrentSize keeps its earlier value.
    if (const TTapSizeEntry* row = FindTapSize(TapSizeTable.get(), TapSizeCount, key)) CurrentSize = *row;

    leditM->SetText(IntToStr(CurrentSize.M));
    if (rbtnBolt->Checked()) {
        // FloatToStr uses FormatSettings' separator, so 5.5 shows as "5.5" or "5,5" and 10 shows
        // as "10".
        leditD->SetText(FloatToStr(CurrentSize.BoltD));
        leditH->SetText(FloatToStr(CurrentSize.BoltH));
    } else {
        leditD->SetText(FloatToStr(CurrentSize.NutD));
        leditH->SetText(FloatToStr(CurrentSize.NutH));
    }
}

void TQuorvel_Form1::FormClose(TObject*, TCloseAction&)
{
    // Freeing the table and zeroing the count together keeps FindTapSize from scanning freed rows;
    // the next activation builds the table again.
    TapSizeTable.reset();
    TapSizeCount = 0;
}
