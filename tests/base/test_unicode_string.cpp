/*
 * Checks UTF-8 conversion both ways and the one-based Pos, Insert and Delete of UnicodeString.
 * Also covers LowerChar across several scripts and LeftUnits, which cuts by UTF-16 code units
 * without splitting a surrogate pair.
 */
#include "base/UnicodeString.h"

#include <gtest/gtest.h>

#include <ios>

namespace {

TEST(UnicodeString, Utf8RoundTrip)
{
    const UnicodeString s = UnicodeString::FromUtf8("ネジ規格 M3×0.5 😀");
    EXPECT_EQ(s, UnicodeString(u"ネジ規格 M3×0.5 😀"));
    EXPECT_EQ(s.ToUtf8(), "ネジ規格 M3×0.5 😀");
    EXPECT_EQ(UnicodeString::FromUtf8("a\xFF" "b\xE3\x81"), UnicodeString(u"a\uFFFDb\uFFFD\uFFFD"));  // one per bad byte
    EXPECT_EQ(UnicodeString(u"\xD800x").ToUtf8(), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(UnicodeString, OneBasedOperations)
{
    const UnicodeString abc = u"abc";
    // Pos is one-based, with 0 for not found. An empty needle also gives 0, unlike StrIndexOf,
    // which finds it at index 0.
    EXPECT_EQ(abc.Pos(u"c"), 3);
    EXPECT_EQ(abc.Pos(u"x"), 0);
    EXPECT_EQ(abc.Pos(u""), 0);

    struct InsertCase { int index; const char16_t* expected; };
    // An index below 1 inserts at the front, and any index past the end appends. So Insert accepts
    // every index.
    for (const InsertCase c : {InsertCase{1, u"-abc"}, {2, u"a-bc"}, {4, u"abc-"}, {0, u"-abc"}, {99, u"abc-"}}) {
        UnicodeString t = abc;
        EXPECT_EQ(t.Insert(u"-", c.index), UnicodeString(c.expected)) << c.index;
    }
    struct DeleteCase { int index; int count; const char16_t* expected; };
    // The count is cut at the end of the text ({2, 5} leaves "a"). An index of 0 or past the end,
    // or a count of 0, leaves the text as it was.
    for (const DeleteCase c : {DeleteCase{1, 1, u"bc"}, {2, 5, u"a"}, {0, 1, u"abc"}, {4, 1, u"abc"}, {1, 0, u"abc"}}) {
        UnicodeString t = abc;
        EXPECT_EQ(t.Delete(c.index, c.count), UnicodeString(c.expected)) << c.index << "," << c.count;
    }
}

TEST(LowerChar, LettersOfTheCommonScripts)
{
    struct Case { char16_t upper; char16_t lower; };
    // The pairs that map to themselves check what is left alone: × inside the Latin-1 capitals,
    // U+0130, ß, digits, a kana and letters already lower. U+0178 lowers to U+00FF, outside its
    // own block.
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
    // The emoji takes two code units. A cut between them drops the whole pair, so a count of 2
    // keeps only "a".
    EXPECT_EQ(LeftUnits(u"a\U0001F600", 2), UnicodeString(u"a"));
    EXPECT_EQ(LeftUnits(u"a\U0001F600", 3), UnicodeString(u"a\U0001F600"));
    // Zero and negative counts give an empty string.
    EXPECT_EQ(LeftUnits(u"abc", 0), UnicodeString(u""));
    EXPECT_EQ(LeftUnits(u"abc", -4), UnicodeString(u""));
}

}  // namespace
