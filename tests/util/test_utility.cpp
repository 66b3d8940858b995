/*
 * Table-driven checks of the UnicodeString helpers for searching, replacing, blank removal,
 * substring taking and reading a number after a prefix. Each table row is passed to the helper and
 * compared with its expected value, and the streamed input text names the failing row. Blank
 * removal is also cross-checked against chained whole-text replacement on generated text.
 */
#include "util/Utility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct IndexCase { const char16_t* text; const char16_t* sub; int expected; };

TEST(StrIndexOf, FindsFirstOccurrenceCountingFromZero)
{
    // Positions count from zero and -1 means not found; an empty sub matches at 0 even in empty
    // text, and "aaa"/"aa" gives 0, so the leftmost match wins.
    const IndexCase cases[] = {
        {u"abcabc", u"c", 2}, {u"abc", u"", 0},   {u"", u"", 0},      {u"", u"a", -1},
        {u"abc", u"d", -1},   {u"abc", u"abcd", -1}, {u"M3×0.5", u"×", 2}, {u"aaa", u"aa", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrIndexOf(c.text, c.sub), c.expected) << UnicodeString(c.text) << " / " << UnicodeString(c.sub);
}

struct ReplaceCase { const char16_t* text; const char16_t* find; const char16_t* replace; const char16_t* expected; };

TEST(StrReplaceFirst, ReplacesOnlyTheFirstOccurrence)
{
    const ReplaceCase cases[] = {
        {u"a b c", u" ", u"", u"ab c"},
        {u"abc", u"x", u"y", u"abc"},
        {u"abcabc", u"bc", u"XYZ", u"aXYZabc"},
        {u"abc", u"", u"-", u"-abc"},  // an empty find is found at the start
        {u"", u"a", u"b", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrReplaceFirst(c.text, c.find, c.replace), UnicodeString(c.expected)) << UnicodeString(c.text);
}

TEST(StrReplaceAll, RepeatsUntilNothingChanges)
{
    const ReplaceCase cases[] = {
        {u"a b  c", u" ", u"", u"abc"},
        {u"", u" ", u"", u""},
        {u"aaab", u"ab", u"b", u"b"},        // each pass makes a new occurrence at the start
        {u"xaabbx", u"ab", u"", u"xx"},      // removing "ab" joins "a" and "b" again
        {u"aab", u"ab", u"ba", u"baa"},      // equal length, still reaches a fixed point
        {u"abc", u"", u"", u"abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrReplaceAll(c.text, c.find, c.replace), UnicodeString(c.expected)) << UnicodeString(c.text);
}

// Arguments for which repeating would never end get one left-to-right pass instead.
TEST(StrReplaceAll, EndlessArgumentsGetOnePass)
{
    // Traced for the last row: replacing "ab" at index 1 of "aab" gives "abbaa", which holds "ab"
    // again at 0, so repeating would grow the text without stopping.
    const ReplaceCase cases[] = {
        {u"abc", u"", u"x", u"abc"},          // an empty find would grow the text for ever
        {u"a-a", u"a", u"aa", u"aa-aa"},      // the replace holds its find
        {u"a-a", u"a", u"ba", u"ba-ba"},
        {u"aab", u"ab", u"bbaa", u"abbaa"},   // grows without end although the replace lacks "ab"
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrReplaceAll(c.text, c.find, c.replace), UnicodeString(c.expected)) << UnicodeString(c.text);
}

TEST(StrRemoveBlanks, RemovesSpaceIdeographicSpaceAndTab)
{
    EXPECT_EQ(StrRemoveBlanks(u" M 3\t×\u30000.5 "), UnicodeString(u"M3×0.5"));
    EXPECT_EQ(StrRemoveBlanks(u""), UnicodeString(u""));
    EXPECT_EQ(StrRemoveBlanks(u" \t\u3000"), UnicodeString(u""));
    // Other white space is not a blank here.
    EXPECT_EQ(StrRemoveBlanks(u"a\nb\u00A0c"), UnicodeString(u"a\nb\u00A0c"));
}

TEST(StrRemoveBlanks, MatchesThreePassesOfStrReplaceAll)
{
    const std::u16string alphabet = u" \t\u3000ab";
    std::u16string text;
    // A fixed seed with this linear congruential step makes the generated text the same on every
    // run; unsigned arithmetic wraps, so the multiply cannot overflow.
    unsigned seed = 7;
    // One character is appended per iteration, so 300 ever longer texts are compared, and
    // ASSERT_EQ stops at the first mismatch.
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245u + 12345u;
        text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        const UnicodeString t(text);
        const UnicodeString literal =
            StrReplaceAll(StrReplaceAll(StrReplaceAll(t, u" ", u""), u"\u3000", u""), u"\t", u"");
        ASSERT_EQ(StrRemoveBlanks(t), literal);
    }
}

struct MidCase { const char16_t* text; int start; int count; const char16_t* expected; };

TEST(StrMid, FollowsThePlatformSubstringRule)
{
    // These rows imply a start counted from 1, unlike StrIndexOf, with starts below 1 treated as
    // 1: "abc", 3, 1 gives "c". A count running past the end is clipped, a count of 0 or less or a
    // start past the length gives empty, and extreme int arguments must give the same results.
    const MidCase cases[] = {
        {u"abc", 0, 3, u"abc"}, {u"abc", 4, 1, u""},  {u"abc", 2, 10, u"bc"}, {u"abc", 2, 0, u""},
        {u"abc", 0, 2, u"ab"},  {u"abc", -5, 1, u"a"}, {u"abc", 3, 1, u"c"},  {u"", 0, 5, u""},
        {u"abc", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), u"abc"},
        {u"abc", 1, -1, u""},   {u"abc", std::numeric_limits<int>::max(), 1, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrMid(c.text, c.start, c.count), UnicodeString(c.expected)) << c.start << "," << c.count;
}

struct NumberCase { const char16_t* text; long double expected; };

TEST(StrNumberAfter, ReadsTheNumberAfterThePrefix)
{
    // Together the rows show blanks removed first, a prefix matched regardless of case, letters
    // skipped, parsing stopped at the first character that cannot continue the number, and a
    // trailing "e" or "e+" ignored. When nothing can be read, the result is 0.
    const NumberCase cases[] = {
        {u"M3×0.5", 3},   {u"M12×1.75", 12}, {u"M 10", 10},  {u"12", 12},     {u"m8", 8},
        {u"x5M8", 8},     {u"M3.9", 3.9},    {u"M-3", -3},   {u"M+8", 8},     {u"M.5", 0.5},
        {u"M-x5", 0},     {u"M0x10", 0},     {u"M1e2", 100}, {u"M", 0},       {u"", 0},
        {u"-ネジ呼び寸法", 0},
        {u"M1e", 1},      {u"M1e+", 1},      {u"M2E-1", 0.2}, {u"M1.2.3", 1.2}, {u"M5.", 5},
        {u"M.", 0},       {u"M+.5", 0.5},    {u"M--5", 0},    {u"M\u30001\t2 ", 12},
        {u"Ｍ８", 0},     // full-width letters and digits are not read
        {u"M８3", 3},      // ... and are skipped like letters
        {u"M0012", 12},   {u"M0.000", 0},    {u"Minf", 0},    {u"M+inf", 0},   {u"MINF", 0},
        {u"M1e-400", 0},  {u"M-1e-400", 0},  {u"a", 0},       {u"   ", 0},
    };
    for (const auto& c : cases) {
        const long double got = StrNumberAfter(c.text, u"M");
        // Both sides are narrowed to double so a long double result can match a double literal
        // such as 3.9; a nonzero result too small for a double also compares equal to 0 here.
        EXPECT_EQ(static_cast<double>(got), static_cast<double>(c.expected)) << UnicodeString(c.text);
    }
}

TEST(StrNumberAfter, ReadsInfinityNanAndOverflow)
{
    const long double inf = std::numeric_limits<long double>::infinity();
    // Unlike "Minf" and "MINF" above, which read as 0, these upper-case forms carry an explicit
    // sign.
    EXPECT_EQ(StrNumberAfter(u"M-INF", u"M"), -inf);
    EXPECT_EQ(StrNumberAfter(u"M+INF", u"M"), inf);
    EXPECT_EQ(StrNumberAfter(u"M+INFINITY", u"M"), inf);
    EXPECT_TRUE(std::isnan(StrNumberAfter(u"M-NAN", u"M")));
    // A magnitude past the largest double gives a signed infinity, while a zero mantissa stays 0
    // whatever its exponent.
    EXPECT_EQ(StrNumberAfter(u"M1e309", u"M"), inf);
    EXPECT_EQ(StrNumberAfter(u"M2e4932", u"M"), inf);
    EXPECT_EQ(StrNumberAfter(u"M-2e4932", u"M"), -inf);
    EXPECT_EQ(StrNumberAfter(u"M1e99999999999999999999", u"M"), inf);
    EXPECT_EQ(StrNumberAfter(u"M0e99999999999999999999", u"M"), 0);
    EXPECT_EQ(StrNumberAfter(u"M1.7976931348623157e308", u"M"), 1.7976931348623157e308);
    EXPECT_EQ(StrNumberAfter(u"M4.9e-324", u"M"), 4.9e-324);
}

TEST(StrNumberAfter, HugeDigitRunsKeepTheirMagnitude)
{
    const UnicodeString zeros(std::u16string(30000, u'0'));
    EXPECT_EQ(StrNumberAfter(u"M" + zeros + u"7", u"M"), 7);
    // The 7 sits 30001 places after the point, 7e-30001, and the exponent 30005 lifts it to 7e4.
    EXPECT_EQ(StrNumberAfter(u"M0." + zeros + u"7e30005", u"M"), 7e4);
    EXPECT_EQ(StrNumberAfter(u"M1" + zeros, u"M"), std::numeric_limits<long double>::infinity());
    EXPECT_EQ(StrNumberAfter(u"M1" + zeros + u"e-30000", u"M"), 1);
}

TEST(StrNumberAfter, OtherPrefixes)
{
    EXPECT_EQ(StrNumberAfter(u"a1b2", u"b"), 2);
    EXPECT_EQ(StrNumberAfter(u"a1b2", u""), 1);
    // The text becomes "ab12" once the blank goes, so "b1" is found and "12" is read after it.
    EXPECT_EQ(StrNumberAfter(u"ab 12", u"b1"), 12);  // the prefix is searched after blanks go
    EXPECT_EQ(StrNumberAfter(u"長さ=3.5", u"長さ"), 3.5);
}

}  // namespace
