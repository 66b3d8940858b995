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
// created by the class registered under its class name, owned by the form, placed on the
// enclosing control and stored in the form's field of the same name. Properties are set in
// the order they stand; no event is raised while loading. Anything the reader does not know
// (class, property, value, method) and any syntax error raises Exception naming the line
// and the word.

#include "ui/Form.h"

#include <memory>
#include <string>
#include <string_view>

void ReadLayout(TForm& form, std::string_view text);

// The picture resource "name@2x.ext" beside the picture resource "name.ext" that picture was
// loaded from, if the program has one: the same drawing at twice the size, for scaled displays;
// none otherwise. Throws Exception when it is no picture or not twice the size (it would be
// shown out of place).
std::shared_ptr<const TGraphic> DoubleSizePicture(const std::string& name, const TGraphic& picture);
