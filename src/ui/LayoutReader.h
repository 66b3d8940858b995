#pragma once
// Reads a form's layout: a text tree of
//
//   object Name: TClass
//     Property = value
//     Sub.Property = value
//     object Child: TClass ... end
//   end
//
// Values are integers, 'quoted UTF-8 strings' ('' for a quote), identifiers (True, clBtnFace,
// the name of one of the form's event methods), sets [a, b] and string lists ('a' 'b').
// "//" starts a comment. The outermost object is the form itself; every inner object is
// created as the kind of control (PeerKinds.h) that bears its class name, owned by the form,
// placed on the enclosing control and stored in the form's field of the same name.
// Properties are set in the order they stand, by the setters each class defines
// (LayoutClass.h); no event is raised while loading. Anything the reader does not know
// (class, property, value, method) and any syntax error raises Exception naming the line
// and the word.

#include "ui/Form.h"

#include <string_view>

void ReadLayout(TForm& form, std::string_view text);
