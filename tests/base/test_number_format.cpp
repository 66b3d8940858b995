/*
 * Checks FloatToStr's general format: at most fifteen significant digits, no trailing zero
 * fraction, an E exponent for very large or small values, and capitals for infinities and NaN.
 * Also checks that the decimal separator comes from the TFormatSettings passed or loaded, not from
 * the C library's locale.
 */
#include "base/NumberFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <ios>
#include <limits>
#include <string_view>

namespace {

TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    struct Case { double value; const char16_t* expected; };
    // As a double, 0.1 + 0.2 is 0.30000000000000004. At fifteen significant digits it rounds to
    // 0.3. Negative zero prints without its sign.
    const Case cases[] = {
        {5.5, u"5.5"},   {10, u"10"},      {2.4, u"2.4"},     {3.2, u"3.2"},     {6.5, u"6.5"},
        {0, u"0"},       {-0.0, u"0"},     {-1.25, u"-1.25"}, {0.1 + 0.2, u"0.3"}, {1e20, u"1E20"},
        {1.5e-7, u"1.5E-7"}, {123456789012345.0, u"123456789012345"},
        {std::numeric_limits<double>::infinity(), u"INF"},
        {-std::numeric_limits<double>::infinity(), u"-INF"},
        {std::numeric_limits<double>::quiet_NaN(), u"NAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), UnicodeString(c.expected)) << c.value;
}

TEST(FloatToStr, UsesTheSettingsSeparatorNotTheCLocale)
{
    TFormatSettings german;
    german.DecimalSeparator = u",";
    EXPECT_EQ(FloatToStr(5.5, german), UnicodeString(u"5,5"));
    EXPECT_EQ(FloatToStr(10, german), UnicodeString(u"10"));

    // Where the locale exists with its own decimal comma (the C library of the browser
    // build accepts any locale name and keeps '.').
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") && std::string_view(std::localeconv()->decimal_point) == ",") {
        // Default settings keep "." even while the C locale uses a comma. Only
        // LoadFormatSettingsFromLocale takes the comma over.
        EXPECT_EQ(FloatToStr(2.4, TFormatSettings{}), UnicodeString(u"2.4"));
        LoadFormatSettingsFromLocale();
        EXPECT_EQ(FloatToStr(2.4), UnicodeString(u"2,4"));
    }
    // Puts back the C locale and reloads the settings, so the tests that follow see "." again.
    std::setlocale(LC_ALL, "C");
    LoadFormatSettingsFromLocale();
    EXPECT_EQ(FloatToStr(2.4), UnicodeString(u"2.4"));
}

TEST(IntToStr, PlainDecimal)
{
    EXPECT_EQ(IntToStr(0), UnicodeString(u"0"));
    EXPECT_EQ(IntToStr(64), UnicodeString(u"64"));
    EXPECT_EQ(IntToStr(-2147483648LL), UnicodeString(u"-2147483648"));
}

}  // namespace
