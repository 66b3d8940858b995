/*
 * Implements UnicodeString's UTF-8 conversions, its one-based editing and the free lower-case and
 * truncation helpers. FromUtf8 and ToUtf8 translate between UTF-8 bytes and UTF-16 code units, and
 * each replaces malformed input with U+FFFD. Pos, SubString, Insert and Delete map one-based
 * positions onto the std::u16string, and they clamp or ignore out-of-range positions instead of
 * throwing. LowerCase applies LowerChar to each code unit separately, so it never changes the
 * length.
 */
#include "base/UnicodeString.h"

#include <algorithm>
#include <cstdint>
#include <ostream>

UnicodeString::UnicodeString(const char16_t* s, int length)
    : FData(s && length > 0 ? std::u16string(s, static_cast<size_t>(length)) : std::u16string()) {}

UnicodeString UnicodeString::FromUtf8(std::string_view in)
{
    std::u16string out;
    // Each input byte yields at most one code unit: a four-byte sequence becomes only two units.
    // So this reserve covers the whole output.
    out.reserve(in.size());
    size_t i = 0;
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(in[k]); };
    while (i < in.size()) {
        const unsigned c = byte(i);
        // Starts as the replacement character with a length of 1. On any failure only the lead
        // byte is consumed, and the next byte is tried as a new start.
        unsigned cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c <= 0xF4) {
            const size_t need = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // A sequence cut short by the end of input is not read past; its lead byte becomes
            // U+FFFD.
            if (i + need <= in.size()) {
                unsigned v = c & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
                bool ok = true;
                for (size_t k = 1; k < need; ++k) {
                    const unsigned b = byte(i + k);
                    if ((b & 0xC0) != 0x80) { ok = false; break; }
                    v = (v << 6) | (b & 0x3F);
                }
                // Two-byte forms need no check here because leads C0 and C1 were excluded.
                // Example: E0 80 80 decodes to 0, which is below 0x800 and is rejected.
                const bool overlong = (need == 3 && v < 0x800) || (need == 4 && v < 0x10000);
                if (ok && !overlong && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        // Example: U+1F600 minus 0x10000 is 0xF600. The high unit is 0xD800 + 0x3D = 0xD83D and
        // the low unit is 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return UnicodeString(std::move(out));
}

std::string UnicodeString::ToUtf8() const
{
    std::string out;
    out.reserve(FData.size());
    for (size_t i = 0; i < FData.size(); ++i) {
        uint32_t cp = FData[i];
        // Only a high surrogate directly followed by a low one is combined. This reverses the
        // pairing in FromUtf8, so 0xD83D 0xDE00 gives back U+1F600.
        if (IsHighSurrogate(FData[i]) && i + 1 < FData.size() && IsLowSurrogate(FData[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (FData[i + 1] - 0xDC00);
            ++i;
        } else if (IsSurrogate(FData[i])) {
            cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int UnicodeString::Pos(const UnicodeString& sub) const
{
    // find would match an empty needle at index 0, so an empty sub is answered with 0 before the
    // search.
    if (sub.FData.empty()) return 0;
    const size_t i = FData.find(sub.FData);
    return i == std::u16string::npos ? 0 : static_cast<int>(i) + 1;
}

UnicodeString UnicodeString::SubString(int start, int count) const
{
    const int64_t length = Length();
    // Example: "abcde".SubString(0, 3) raises from to 1, and n = min(3, 5) = 3 gives "abc".
    // SubString(6, 1) is empty because 5 < 6.
    if (length < start || count < 1) return {};
    const int64_t from = start < 1 ? 1 : start;
    const int64_t n = std::min<int64_t>(count, length - from + 1);
    return UnicodeString(FData.substr(static_cast<size_t>(from - 1), static_cast<size_t>(n)));
}

UnicodeString& UnicodeString::Insert(const UnicodeString& s, int index)
{
    // An index past the end appends s, and one below 1 prepends it.
    const int64_t at = std::clamp<int64_t>(index, 1, static_cast<int64_t>(Length()) + 1);
    FData.insert(static_cast<size_t>(at - 1), s.FData);
    return *this;
}

UnicodeString& UnicodeString::Delete(int index, int count)
{
    if (index < 1 || index > Length() || count < 1) return *this;
    // erase limits count to the units that remain, so a large count deletes to the end.
    FData.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
    return *this;
}

char16_t LowerChar(char16_t c)
{
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // Apart from A to Z, no code unit below 0xC0 has a case pair here.
    if (c < 0xC0) return c;
    // Each of these ranges lies 32 below its lower case: Latin-1 capitals except 0xD7, Greek
    // capitals except 0x3A2, Cyrillic 0x410 to 0x42F, and full-width A to Z.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A))
        return static_cast<char16_t>(c + 32);
    // These Cyrillic capitals map 80 higher, to 0x450 through 0x45F.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c == 0x178) return 0xFF;  // Ÿ pairs with ÿ in Latin-1
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        // Latin Extended-A pairs upper and lower case as even/odd, except in 0x139-0x148 and
        // 0x179-0x17E, where the upper case is odd.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // Examples: 0x100 is even, so it becomes 0x101. 0x139 is odd inside an odd-upper range, so
        // it becomes 0x13A. 0x13A is left as it is.
        if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return static_cast<char16_t>(c + 1);
        return c;
    }
    return c;
}

UnicodeString LeftUnits(const UnicodeString& s, int count)
{
    if (s.Length() <= count) return s;
    if (count <= 0) return {};
    std::u16string_view v = s.view().substr(0, static_cast<size_t>(count));
    // Example: count 3 over the units a, b, high, low first cuts to a, b, high; the lone high unit
    // is then dropped, leaving 2 units.
    if (IsHighSurrogate(v.back())) v.remove_suffix(1);  // keep pairs whole
    return UnicodeString(v);
}

UnicodeString LowerCase(const UnicodeString& s)
{
    std::u16string out(s.view());
    for (char16_t& c : out) c = LowerChar(c);
    return UnicodeString(std::move(out));
}

std::ostream& operator<<(std::ostream& os, const UnicodeString& s) { return os << s.ToUtf8(); }
