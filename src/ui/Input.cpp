/*
 * Turns a backend's neutral key records into the controls' decisions: which chord a command sees,
 * whether a key types, whether the widget may keep it, and which typed characters a one-line field
 * accepts.
 */
#include "ui/Input.h"

#include <algorithm>
#include <string>

bool UseDoubleSizePicture(double devicePixelRatio)
{
    // 1.0 gives false; 1.25 and 1.5 give true.
    return devicePixelRatio >= 1.25;  // false for NaN
}

TKeyInput CommandChord(const TKeyInput& key, const TInputTraits& traits)
{
    TKeyInput out = key;
    if (!traits.MetaIsCommand) {
        // Only the key is dropped; Shift and Text stay as they came.
        if (key.Shift & ssMeta) out.Key = TKey::None;
        return out;
    }
    if ((key.Shift & ssCtrl) || (key.Key == TKey::Backspace && (key.Shift & ssAlt))) {
        out.Key = TKey::None;
        return out;
    }
    // ⌘+Shift+Z becomes Ctrl+Shift+Z. A chord that already holds Ctrl has returned above.
    if (key.Shift & ssMeta) out.Shift = (key.Shift & ~static_cast<unsigned>(ssMeta)) | ssCtrl;
    return out;
}

bool ChordTypes(const TKeyInput& key, const TInputTraits& traits)
{
    // Half of a pair counts: the other half follows (see TComboBox::UserType).
    const auto typeable = [](char16_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F); };
    const std::u16string_view text = key.Text.view();
    // An empty text, or one made only of control characters, types nothing.
    if (std::none_of(text.begin(), text.end(), typeable)) return false;
    const bool ctrl = (key.Shift & ssCtrl) != 0, alt = (key.Shift & ssAlt) != 0, meta = (key.Shift & ssMeta) != 0;
    if (traits.MetaIsCommand) return !ctrl && !meta;
    // ctrl == alt accepts neither modifier, or both together as AltGr.
    return !meta && ctrl == alt;
}

bool LeftToWidget(const TKeyInput& key) { return CleanTypedText(key.Text, false).IsEmpty(); }

UnicodeString CleanTypedText(const UnicodeString& text, bool asciiForms)
{
    std::u16string out;
    out.reserve(static_cast<size_t>(text.Length()));
    const std::u16string_view v = text.view();
    for (size_t i = 0; i < v.size(); ++i) {
        char16_t c = v[i];
        // A high half is kept only with the low half right after it; a lone one is dropped.
        if (IsHighSurrogate(c)) {
            if (i + 1 < v.size() && IsLowSurrogate(v[i + 1])) {
                out.push_back(c);
                out.push_back(v[++i]);
            }
            continue;
        }
        if (IsLowSurrogate(c)) continue;  // its high half is missing
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) continue;
        if (asciiForms && ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A)))
            c = static_cast<char16_t>(c - 0xFEE0);
        out.push_back(c);
    }
    return UnicodeString(std::move(out));
}
