#include "ui/Input.h"

#include <string>

bool UseDoubleSizePicture(double devicePixelRatio)
{
    return devicePixelRatio >= 1.25;  // false for NaN
}

UnicodeString CleanTypedText(const UnicodeString& text, bool asciiForms)
{
    std::u16string out;
    out.reserve(static_cast<size_t>(text.Length()));
    for (char16_t c : text.view()) {
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) continue;
        if (asciiForms && ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)))
            c = static_cast<char16_t>(c - 0xFEE0);
        out.push_back(c);
    }
    return UnicodeString(std::move(out));
}
