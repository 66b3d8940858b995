#include "base/UnicodeString.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(abc.Pos(u"c"), 3);
    EXPECT_EQ(abc.Pos(u"x"), 0);
    EXPECT_EQ(abc.Pos(u""), 0);

    struct InsertCase { int index; const char16_t* expected; };
    for (const InsertCase c : {InsertCase{1, u"-abc"}, {2, u"a-bc"}, {4, u"abc-"}, {0, u"-abc"}, {99, u"abc-"}}) {
        UnicodeString t = abc;
        EXPECT_EQ(t.Insert(u"-", c.index), UnicodeString(c.expected)) << c.index;
    }
    struct DeleteCase { int index; int count; const char16_t* expected; };
    for (const DeleteCase c : {DeleteCase{1, 1, u"bc"}, {2, 5, u"a"}, {0, 1, u"abc"}, {4, 1, u"abc"}, {1, 0, u"abc"}}) {
        UnicodeString t = abc;
        EXPECT_EQ(t.Delete(c.index, c.count), UnicodeString(c.expected)) << c.index << "," << c.count;
    }
}

}  // namespace
