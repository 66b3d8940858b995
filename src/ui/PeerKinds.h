#pragma once
// The kinds of control a backend has a peer for, listed once for every backend. Each backend's
// factory hands a control to its MakeChildPeer overload for the control's exact kind. The list
// is exhaustive both ways: the layout can create only a class listed here (the reader checks
// at compile time), and a backend that has no overload of its own for a listed kind does not
// compile, rather than giving it the peer of a base class.

#include "ui/ComboBox.h"
#include "ui/Control.h"
#include "ui/Image.h"
#include "ui/LabeledEdit.h"
#include "ui/Panel.h"
#include "ui/RadioButton.h"
#include "ui/RadioGroup.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

template <class... Kinds>
struct TPeerKindList {};

using TPeerKinds = TPeerKindList<TPanel, TImage, TRadioGroup, TRadioButton, TComboBox, TLabeledEdit>;

template <class T, class... Kinds>
constexpr bool IsPeerKindOf(TPeerKindList<Kinds...>) { return (std::is_same_v<T, Kinds> || ...); }
template <class T>
inline constexpr bool kIsPeerKind = IsPeerKindOf<T>(TPeerKinds{});

// Chosen over a backend's overload for a base class of the control, and deleted: a listed kind
// without an overload of its own is a compile error in that backend's factory.
template <class Control, class Parent>
void MakeChildPeer(Control& control, Parent&& parent) = delete;

template <class Make, class... Kinds>
auto WithPeerKindOf(TControl& control, Make&& make, TPeerKindList<Kinds...>)
{
    using TResult = decltype(make(std::declval<TPanel&>()));
    TResult result{};
    // Exactly the listed class: a control of a class derived from one is no kind of its own.
    ((typeid(control) == typeid(Kinds) ? (void)(result = make(static_cast<Kinds&>(control))) : void()), ...);
    return result;
}

// Calls make with control as its kind; a control of no listed kind gives make's result
// default-made (no peer).
template <class Make>
auto WithPeerKind(TControl& control, Make&& make)
{
    return WithPeerKindOf(control, std::forward<Make>(make), TPeerKinds{});
}
