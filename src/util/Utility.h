#pragma once
// Text functions over UnicodeString. Their job in the program is to turn a thread-size name
// such as "M8×1.25" into the number after the letter M (StrNumberAfter); the others serve it.
// None of them throws or reports an error: input they cannot use gives a neutral result
// (-1, the unchanged text, an empty string or 0). A character is one UTF-16 code unit.

#include "base/UnicodeString.h"

// Zero-based index of the first occurrence of sub in text, -1 when there is none.
// An empty sub is found at index 0, also in an empty text.
int StrIndexOf(UnicodeString text, UnicodeString sub);

// text with its first occurrence of find replaced by replace; text itself when find does not occur.
UnicodeString StrReplaceFirst(UnicodeString text, UnicodeString find, UnicodeString replace);

// Repeats StrReplaceFirst until a pass changes nothing. For arguments where that would never
// end, the result is instead one left-to-right pass that replaces every occurrence of find in
// the original text: an empty find leaves text unchanged, and so does a replace that contains
// its find, or a growing replacement that keeps making new occurrences, once a work budget
// of a few million code units has been spent on it.
UnicodeString StrReplaceAll(UnicodeString text, UnicodeString find, UnicodeString replace);

// text without any space (U+0020), ideographic space (U+3000) or tab (U+0009).
UnicodeString StrRemoveBlanks(UnicodeString text);

// The substring by the usual one-based rule: empty when Length(text) < start or count < 1; a start
// below 1 is raised to 1 without shortening count.
UnicodeString StrMid(const UnicodeString& text, int start, int count);

// With the blanks of text removed, the value of the number that starts at the first sign, point
// or digit at or after the first occurrence of prefix (anywhere in the text when prefix does not
// occur); 0 when there is no such character or no number starts there. The number is read in
// the C form ("." is the decimal point whatever the user's locale): an optional sign, "INF" or
// "NAN" directly after a sign, digits with at most one point, an optional exponent. A value
// too large for a double reads as infinite, one too small as 0. Linear in the text's length.
long double StrNumberAfter(UnicodeString text, UnicodeString prefix);
