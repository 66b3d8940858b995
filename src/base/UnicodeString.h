#pragma once
// UnicodeString: a string of UTF-16 code units with value semantics, empty by default.
// Its own operations count positions from 1 (Pos, SubString, Insert, Delete), as the
// rest of the window library does; c_str()/view() give the raw code units.

#include <compare>
#include <string>
#include <string_view>

class UnicodeString {
public:
    UnicodeString() = default;
    UnicodeString(const char16_t* s) : FData(s ? s : u"") {}
    UnicodeString(std::u16string s) : FData(std::move(s)) {}
    UnicodeString(std::u16string_view s) : FData(s) {}
    UnicodeString(const char16_t* s, int length);

    // Conversions from and to UTF-8; invalid UTF-8 bytes become U+FFFD.
    static UnicodeString FromUtf8(std::string_view utf8);
    std::string ToUtf8() const;

    int Length() const { return static_cast<int>(FData.size()); }
    bool IsEmpty() const { return FData.empty(); }

    // One-based position of the first occurrence of sub, 0 when there is none
    // (an empty sub is never found).
    int Pos(const UnicodeString& sub) const;

    // count code units from the one-based position start; a start below 1 is raised to 1
    // without shortening count; empty when start lies past the end or count < 1.
    UnicodeString SubString(int start, int count) const;

    // Inserts s before the one-based position index (clamped to 1 .. Length() + 1).
    UnicodeString& Insert(const UnicodeString& s, int index);
    // Deletes up to count code units from the one-based position index; nothing when
    // index lies outside 1 .. Length() or count < 1.
    UnicodeString& Delete(int index, int count);

    const char16_t* c_str() const { return FData.c_str(); }
    std::u16string_view view() const { return FData; }
    const std::u16string& str() const { return FData; }

    UnicodeString& operator+=(const UnicodeString& other) { FData += other.FData; return *this; }
    friend UnicodeString operator+(UnicodeString a, const UnicodeString& b) { a += b; return a; }
    friend bool operator==(const UnicodeString& a, const UnicodeString& b) = default;
    friend auto operator<=>(const UnicodeString& a, const UnicodeString& b) = default;

private:
    std::u16string FData;
};

// The halves of a surrogate pair, which together make one character outside the BMP.
constexpr bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Lower case of one UTF-16 code unit (Latin, Greek, Cyrillic and full-width Latin letters),
// and of a whole text; other characters stay as they are.
char16_t LowerChar(char16_t c);
UnicodeString LowerCase(const UnicodeString& s);

// At most count code units from the start of s, one fewer where the cut would split a
// surrogate pair.
UnicodeString LeftUnits(const UnicodeString& s, int count);

// GoogleTest and debug output print the text as UTF-8.
#include <iosfwd>
std::ostream& operator<<(std::ostream& os, const UnicodeString& s);
