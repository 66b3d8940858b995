/*
 * Checks the tap size table: its constant rows, the integer key read from a size name, the table
 * built from the standard size list, and lookup by key. kSizeList takes its names from
 * kStandardSizes, so each built row can be compared field by field with the typed values that Mm
 * turns into numbers.
 */
#include "data/TapSizeTable.h"
#include "support/StandardSizes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

// The size list's 17 entries, in order.
const std::vector<UnicodeString> kSizeList = [] {
    std::vector<UnicodeString> names;
    for (const TStandardSize& s : kStandardSizes) names.emplace_back(s.Name);
    return names;
}();

// A value of the typed table as a number.
double Mm(const char16_t* text)
{
    std::string ascii;
    // Narrowing each code unit to a char works only for ASCII digits and point. strtod then reads
    // them with the C locale's decimal point.
    for (const char16_t* c = text; *c; ++c) ascii += static_cast<char>(*c);
    return std::strtod(ascii.c_str(), nullptr);
}

TEST(TapSizeTable, ConstantRows)
{
    const auto rows = TapSizeConstants();
    ASSERT_EQ(rows.size(), 17u);
    // In every constant row, BoltH equals M.
    for (const auto& r : rows) EXPECT_EQ(r.BoltH, r.M) << r.M;
    EXPECT_EQ(rows[0].NutH, 2.4);
    EXPECT_EQ(rows[1].NutH, 3.2);
    EXPECT_EQ(rows[16].NutD, 95);
}

TEST(TapSizeTable, KeysOfNames)
{
    struct Case { const char16_t* name; std::int32_t key; };
    // The key is the number after M, truncated toward zero: 3.9 gives 3 and -3.9 gives -3.
    // Infinities, NaN and values beyond the int32 range give 0, but the extremes 2147483647 and
    // -2147483648 still pass. A sign with no digits after it also gives 0.
    const Case cases[] = {
        {u"M8×1.25", 8},   {u"M3.9", 3},    {u"M-3.9", -3},   {u"-ネジ呼び寸法", 0},
        {u"M-INF", 0},     {u"M+NAN", 0},   {u"M1e300", 0},   {u"M2147483647", 2147483647},
        {u"M2147483647.9", 2147483647},     {u"M2147483648", 0},
        {u"M-2147483648.5", std::numeric_limits<std::int32_t>::min()}, {u"M-2147483649", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TapSizeKey(c.name), c.key) << UnicodeString(c.name);
}

TEST(TapSizeTable, SizeListFillsEveryRowInOrderWithTheStandardsValues)
{
    const auto table = BuildTapSizeTable(kSizeList);
    for (size_t i = 0; i < kStandardSizes.size(); ++i) {
        const TStandardSize& s = kStandardSizes[i];
        const UnicodeString where(s.Name);
        // The key of each list name equals the standard's M for that row.
        EXPECT_EQ(TapSizeKey(kSizeList[i]), Mm(s.M)) << where;
        EXPECT_EQ(table[i].M, Mm(s.M)) << where;
        EXPECT_EQ(table[i].BoltD, Mm(s.BoltD)) << where;
        EXPECT_EQ(table[i].BoltH, Mm(s.BoltH)) << where;
        EXPECT_EQ(table[i].NutD, Mm(s.NutD)) << where;
        EXPECT_EQ(table[i].NutH, Mm(s.NutH)) << where;
    }
}

TEST(TapSizeTable, Lookup)
{
    const auto table = BuildTapSizeTable(kSizeList);
    const std::int32_t n = static_cast<std::int32_t>(kSizeList.size());
    // Keys that match no row give nullptr. These include 0, a negative key and the int32 minimum.
    for (std::int32_t key : {0, 7, 18, -3, 65, std::numeric_limits<std::int32_t>::min()})
        EXPECT_EQ(FindTapSize(table.get(), n, key), nullptr) << key;

    const TTapSizeEntry* m10 = FindTapSize(table.get(), n, 10);
    ASSERT_NE(m10, nullptr);
    EXPECT_EQ(m10->M, 10);
    EXPECT_EQ(m10->BoltD, 16);
    EXPECT_EQ(m10->BoltH, 10);
    EXPECT_EQ(m10->NutD, 17);
    EXPECT_EQ(m10->NutH, 8);
}

TEST(TapSizeTable, FirstMatchWinsAndUnknownNamesLeaveUnfilledRows)
{
    const std::vector<UnicodeString> names = {u"M7", u"M5×0.8", u"M5 again", u"no size"};
    const auto table = BuildTapSizeTable(names);
    // "M7" fills no row, so row 0 stays all zero. "M5×0.8" and "M5 again" share key 5, and
    // FindTapSize returns the earlier row.
    EXPECT_EQ(table[0].M, 0);
    EXPECT_EQ(table[0].BoltD, 0);
    EXPECT_EQ(FindTapSize(table.get(), 4, 5), &table[1]);
    EXPECT_EQ(FindTapSize(table.get(), 4, 0), nullptr);  // unfilled rows are never found
}

TEST(TapSizeTable, EmptyListFindsNothing)
{
    // An empty list gives a table that FindTapSize treats like a null pointer with a count of 0.
    const auto table = BuildTapSizeTable({});
    EXPECT_EQ(FindTapSize(table.get(), 0, 3), nullptr);
    EXPECT_EQ(FindTapSize(nullptr, 0, 3), nullptr);
}

}  // namespace
