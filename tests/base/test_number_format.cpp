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
        EXPECT_EQ(FloatToStr(2.4, TFormatSettings{}), UnicodeString(u"2.4"));
        LoadFormatSettingsFromLocale();
        EXPECT_EQ(FloatToStr(2.4), UnicodeString(u"2,4"));
    }
    std::setlocale(LC_ALL, "C");
    LoadFormatSettingsFromLocale();
    EXPECT_EQ(FloatToStr(2.4), UnicodeString(u"2.4"));
}

TEST(LowerChar, LettersOfTheCommonScripts)
{
    struct Case { char16_t upper; char16_t lower; };
    const Case cases[] = {
        {u'A', u'a'},       {u'z', u'z'},       {u'\u00C4', u'\u00E4'}, {u'\u00D7', u'\u00D7'},  // × is no letter
        {u'\u0178', u'\u00FF'}, {u'\u0100', u'\u0101'}, {u'\u0139', u'\u013A'}, {u'\u0130', u'\u0130'},
        {u'\u0391', u'\u03B1'}, {u'\u03A3', u'\u03C3'}, {u'\u0416', u'\u0436'}, {u'\u0401', u'\u0451'},
        {u'\uFF21', u'\uFF41'}, {u'\uFF2D', u'\uFF4D'}, {u'\u00DF', u'\u00DF'}, {u'M', u'm'},
        {u'1', u'1'},       {u'\u30CD', u'\u30CD'},
    };
    for (const auto& c : cases) EXPECT_EQ(LowerChar(c.upper), c.lower) << std::hex << int(c.upper);
}

TEST(LeftUnits, KeepsSurrogatePairsWhole)
{
    EXPECT_EQ(LeftUnits(u"abc", 2), UnicodeString(u"ab"));
    EXPECT_EQ(LeftUnits(u"abc", 5), UnicodeString(u"abc"));
    EXPECT_EQ(LeftUnits(u"a\U0001F600", 2), UnicodeString(u"a"));
    EXPECT_EQ(LeftUnits(u"a\U0001F600", 3), UnicodeString(u"a\U0001F600"));
    EXPECT_EQ(LeftUnits(u"abc", 0), UnicodeString(u""));
    EXPECT_EQ(LeftUnits(u"abc", -4), UnicodeString(u""));
}

TEST(IntToStr, PlainDecimal)
{
    EXPECT_EQ(IntToStr(0), UnicodeString(u"0"));
    EXPECT_EQ(IntToStr(64), UnicodeString(u"64"));
    EXPECT_EQ(IntToStr(-2147483648LL), UnicodeString(u"-2147483648"));
}

TEST(Exception, InnermostMessage)
{
    auto inner = std::make_shared<Exception>(u"inner");
    auto middle = std::make_shared<Exception>(u"middle", inner);
    const Exception outer(u"outer", middle);
    EXPECT_EQ(outer.BaseException().Message(), UnicodeString(u"inner"));
    EXPECT_STREQ(Exception(u"ネジ").what(), "ネジ");
}

}  // namespace
