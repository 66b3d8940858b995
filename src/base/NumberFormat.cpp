/*
 * Turns numbers into UnicodeString text. The shared FormatSettings holds the decimal separator,
 * which LoadFormatSettingsFromLocale copies from the C locale. FloatToStr first writes the double
 * with a "." point, through to_chars or snprintf, and then swaps in the separator and rewrites the
 * exponent. IntToStr uses to_chars alone, so it never involves the separator.
 */
#include "base/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

TFormatSettings FormatSettings;

UnicodeString DecimalSeparatorFromLocale()
{
    const std::lconv* lc = std::localeconv();
    // An empty decimal_point string counts as none, so the separator is never empty.
    return lc && lc->decimal_point && *lc->decimal_point ? UnicodeString::FromUtf8(lc->decimal_point)
                                                         : UnicodeString(u".");
}

void LoadFormatSettingsFromLocale() { FormatSettings.DecimalSeparator = DecimalSeparatorFromLocale(); }

UnicodeString FloatToStr(double value) { return FloatToStr(value, FormatSettings); }

UnicodeString FloatToStr(double value, const TFormatSettings& settings)
{
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value < 0 ? u"-INF" : u"INF";
    // The early return keeps -0 from being written as "-0".
    if (value == 0) return u"0";  // also for -0

    char buf[64];
#if defined(__cpp_lib_to_chars)
    // General format with precision 15 drops trailing zeros and picks exponent form by magnitude:
    // 2.4 gives "2.4", 10 gives "10" and 1e20 gives "1e+20".
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    const std::string s(buf, res.ptr);
#else
    // Without floating-point to_chars (emscripten's libc++): "%.15g" is the same general
    // format with 15 significant digits, but with the C locale's decimal point, which is
    // written as "." here so that the result does not depend on the locale.
    const int n = std::snprintf(buf, sizeof buf, "%.15g", value);
    // snprintf returns the length it wanted, which may exceed the buffer, so the view is cut to
    // what was written; a negative result gives an empty view.
    const std::string_view written(buf, n > 0 ? std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1) : 0);
    const std::lconv* lc = std::localeconv();
    const std::string_view point = lc && lc->decimal_point && *lc->decimal_point ? lc->decimal_point : ".";
    std::string s;
    for (size_t i = 0; i < written.size();) {
        if (written.substr(i, point.size()) == point) {
            s += '.';
            i += point.size();
        } else {
            s += written[i++];
        }
    }
#endif

    // to_chars writes "1.5e+20" / "1e-05"; the program writes "1.5E20" / "1E-5".
    std::u16string out;
    // With no 'e', e is npos and substr takes the whole text as the mantissa.
    const size_t e = s.find('e');
    const std::string mantissa = s.substr(0, e);
    for (char c : mantissa) {
        if (c == '.')
            out += settings.DecimalSeparator.view();
        else
            out.push_back(static_cast<char16_t>(c));
    }
    if (e != std::string::npos) {
        out.push_back(u'E');
        size_t i = e + 1;
        // Trace of "1e-05": the '-' is copied, the sign is skipped, and the leading zero of "05"
        // is dropped, giving "1E-5"; the loop stops before the last digit, so at least one digit
        // is always kept.
        if (s[i] == '-') out.push_back(u'-');
        if (s[i] == '+' || s[i] == '-') ++i;
        while (i + 1 < s.size() && s[i] == '0') ++i;
        for (; i < s.size(); ++i) out.push_back(static_cast<char16_t>(s[i]));
    }
    return UnicodeString(std::move(out));
}

UnicodeString IntToStr(long long value)
{
    char buf[32];
    // A long long needs at most 20 characters, sign included, so 32 bytes always suffice.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return UnicodeString::FromUtf8(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
}
