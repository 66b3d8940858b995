#pragma once
// The kinds of control a backend has a peer of its own for, told apart in one order for
// every backend: each backend's factory hands a control on a form to its MakeChildPeer
// overload for the control's kind.

#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/RadioGroup.h"

#include <utility>

// Calls make with control as the kind below that it is. A windowed control of any other kind
// goes as TWinControl (a plain container, so that its children still show); a control of no
// kind here gives make's result default-made (no peer).
template <class Make>
auto WithPeerKind(TControl& control, Make&& make) -> decltype(make(std::declval<TWinControl&>()))
{
    if (auto* c = dynamic_cast<TPanel*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TImage*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TRadioGroup*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TRadioButton*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TComboBox*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TLabeledEdit*>(&control)) return make(*c);
    if (auto* c = dynamic_cast<TWinControl*>(&control)) return make(*c);
    return {};
}
