#include "util/Utility.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

int StrIndexOf(UnicodeString text, UnicodeString sub)
{
    const size_t i = text.view().find(sub.view());
    return i == std::u16string_view::npos ? -1 : static_cast<int>(i);
}

UnicodeString StrReplaceFirst(UnicodeString text, UnicodeString find, UnicodeString replace)
{
    const int i = StrIndexOf(text, find);
    if (i == -1) return text;
    text.Delete(i + 1, find.Length());
    text.Insert(replace, i + 1);
    return text;
}

namespace {

// Every occurrence of find in text, replaced in one left-to-right pass.
UnicodeString ReplaceEachOnce(const UnicodeString& text, const UnicodeString& find,
                              const UnicodeString& replace)
{
    if (find.IsEmpty()) return text;
    const std::u16string_view t = text.view();
    std::u16string out;
    size_t from = 0;
    for (size_t at = t.find(find.view()); at != std::u16string_view::npos;
         at = t.find(find.view(), from)) {
        out.append(t.substr(from, at - from));
        out.append(replace.view());
        from = at + static_cast<size_t>(find.Length());
    }
    out.append(t.substr(from));
    return UnicodeString(std::move(out));
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\u3000' || c == u'\t'; }

}  // namespace

UnicodeString StrReplaceAll(UnicodeString text, UnicodeString find, UnicodeString replace)
{
    if (text.IsEmpty()) return text;
    // An empty find is found everywhere and a replace that holds its find brings it back with
    // every pass: repeating would never end.
    if (find.IsEmpty() || replace.view().find(find.view()) != std::u16string_view::npos)
        return ReplaceEachOnce(text, find, replace);

    // A shrinking replacement always reaches a text without find. A growing or equal one
    // usually does too, but can go on for ever (e.g. "ab" -> "bbaa" on "aab"), so it gets a
    // budget of code units processed.
    const bool shrinking = replace.Length() < find.Length();
    const std::int64_t budget = std::int64_t{1} << 23;
    std::int64_t spent = 0;

    UnicodeString current = text;
    UnicodeString previous;
    while (current != previous) {
        previous = current;
        current = StrReplaceFirst(previous, find, replace);
        if (!shrinking) {
            spent += current.Length();
            if (spent > budget) return ReplaceEachOnce(text, find, replace);
        }
    }
    return current;
}

UnicodeString StrRemoveBlanks(UnicodeString text)
{
    // Removing one blank character at a time until none is left (the three passes of
    // StrReplaceAll with an empty replacement) leaves exactly the other characters in order;
    // filtering them in one pass gives the same text in linear time.
    std::u16string out;
    out.reserve(static_cast<size_t>(text.Length()));
    for (char16_t c : text.view())
        if (!IsBlank(c)) out.push_back(c);
    return UnicodeString(std::move(out));
}

UnicodeString StrMid(const UnicodeString& text, int start, int count)
{
    return text.SubString(start, count);
}

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads the number form at the start of s; 0 when no number starts there.
double ReadNumber(std::u16string_view s)
{
    size_t i = 0;
    bool negative = false;
    bool signed_ = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        signed_ = true;
        ++i;
    }
    if (signed_) {
        const std::u16string_view rest = s.substr(i);
        if (rest.starts_with(u"INF"))
            return negative ? -std::numeric_limits<double>::infinity()
                            : std::numeric_limits<double>::infinity();
        if (rest.starts_with(u"NAN")) return std::numeric_limits<double>::quiet_NaN();
    }

    // Mantissa: digits with at most one point. Collected as ASCII for from_chars, with
    // leading zeros of the integer part dropped so the length stays proportional to what
    // matters; the decimal exponent of the first significant digit is tracked so that
    // out-of-range values can be told apart as too large or too small.
    std::string digits;
    bool anyDigit = false;
    bool point = false;
    std::int64_t intDigits = 0;        // digits before the point
    std::int64_t firstIntNonZero = -1;  // index among them of the first non-zero one
    std::int64_t fracPosition = 0;     // one-based position after the point
    std::int64_t firstFracNonZero = -1;
    for (; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (IsDigit(c)) {
            anyDigit = true;
            if (!point) {
                if (c != u'0' && firstIntNonZero < 0) firstIntNonZero = intDigits;
                ++intDigits;
            } else {
                ++fracPosition;
                if (c != u'0' && firstFracNonZero < 0) firstFracNonZero = fracPosition;
            }
            if (!digits.empty() || c != u'0' || point) digits.push_back(static_cast<char>(c));
        } else if (c == u'.' && !point) {
            point = true;
            digits.push_back('.');
        } else {
            break;
        }
    }
    if (!anyDigit) return 0;
    if (digits.empty() || digits.front() == '.') digits.insert(digits.begin(), '0');

    // Exponent: only when digits follow the letter (and its optional sign).
    std::int64_t exponent = 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E')) {
        size_t j = i + 1;
        bool expNegative = false;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) {
            expNegative = s[j] == u'-';
            ++j;
        }
        if (j < s.size() && IsDigit(s[j])) {
            for (; j < s.size() && IsDigit(s[j]); ++j)
                exponent = std::min<std::int64_t>(exponent * 10 + (s[j] - u'0'), 1'000'000'000);
            if (expNegative) exponent = -exponent;
        }
    }

    double value = 0;
    if (firstIntNonZero >= 0 || firstFracNonZero >= 0) {
        // The value lies in [10^(m-1), 10^m): m tells a value far too large from one far too
        // small before any conversion is tried.
        const std::int64_t m =
            (firstIntNonZero >= 0 ? intDigits - firstIntNonZero : 1 - firstFracNonZero) + exponent;
        if (m > 400) {
            value = std::numeric_limits<double>::infinity();
        } else if (m >= -400) {
            digits += 'e';
            digits += std::to_string(exponent);
#if defined(__cpp_lib_to_chars)
            const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            const bool outOfRange = res.ec == std::errc::result_out_of_range;
#else
            // Without floating-point from_chars (emscripten's libc++): strtod, which reads the
            // C locale's decimal point, so the point is written as that. Beyond the range of
            // double it gives infinity or zero (the digits are not all zero here).
            const std::lconv* lc = std::localeconv();
            if (lc && lc->decimal_point && *lc->decimal_point)
                if (const size_t at = digits.find('.'); at != std::string::npos) digits.replace(at, 1, lc->decimal_point);
            value = std::strtod(digits.c_str(), nullptr);
            const bool outOfRange = std::isinf(value) || value == 0;
#endif
            if (outOfRange)
                value = m > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        }
    }
    return negative ? -value : value;
}

}  // namespace

long double StrNumberAfter(UnicodeString text, UnicodeString prefix)
{
    if (text.IsEmpty()) return 0;
    const UnicodeString t = StrRemoveBlanks(text);
    const int p = prefix.IsEmpty() ? 1 : t.Pos(prefix);
    const UnicodeString s = StrMid(t, p, t.Length());
    const std::u16string_view v = s.view();
    const auto first = std::find_if(v.begin(), v.end(), [](char16_t c) {
        return c == u'+' || c == u'-' || c == u'.' || IsDigit(c);
    });
    if (first == v.end()) return 0;
    return ReadNumber(v.substr(static_cast<size_t>(first - v.begin())));
}
