#pragma once
// The program's only window: choose bolt or nut and a thread size, read M, D and H beside
// the drawing of the part. The controls come from the window's layout (Quorvel_.layout);
// this class reacts to activation, kind and size changes and closing.

#include "data/TapSizeTable.h"
#include "ui/ComboBox.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/RadioGroup.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TQuorvel_Form1 : public TForm {
public:
    // Controls of the layout.
    TPanel* Panel1 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    TRadioButton* rbtnBolt = nullptr;
    TRadioButton* rbtnNut = nullptr;
    TImage* Image1 = nullptr;
    TImage* Image2 = nullptr;
    TComboBox* cboxTapSize = nullptr;
    TLabeledEdit* leditM = nullptr;
    TLabeledEdit* leditD = nullptr;
    TLabeledEdit* leditH = nullptr;

    // Event methods the layout names.
    void rbtnBoltClick(TObject* Sender);
    void FormActivate(TObject* Sender);
    void cboxTapSizeChange(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);

    // The working table, built at activation, released at the next activation or at close.
    std::unique_ptr<TTapSizeEntry[]> TapSizeTable;
    std::int32_t TapSizeCount = 0;
    // The row last found for the size box's text; zero until a lookup succeeds.
    TTapSizeEntry CurrentSize{};

    // Writes M, D and H of the size box's size for the chosen kind.
    void ShowDimensions();

    // Loads the layout compiled into the program.
    TQuorvel_Form1();
    // Loads the given layout text instead.
    explicit TQuorvel_Form1(std::string_view layout);

    std::string ClassName() const override { return "TQuorvel_Form1"; }

private:
    void RegisterNames();
    void ShowKind();
};

extern TQuorvel_Form1* Quorvel_Form1;
