#include "data/TapSizeTable.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

const std::vector<UnicodeString> kSizeList = {
    u"M3×0.5",  u"M4×0.7",  u"M5×0.8",  u"M6×1.0",  u"M8×1.25", u"M10×1.5",
    u"M12×1.75", u"M14×2.0", u"M16×2.0", u"M20×2.5", u"M24×3.0", u"M30×3.5",
    u"M36×4.0", u"M42×4.5", u"M48×5.0", u"M56×5.5", u"M64×6.0",
};

TEST(TapSizeTable, ConstantRows)
{
    const auto rows = TapSizeConstants();
    ASSERT_EQ(rows.size(), 17u);
    for (const auto& r : rows) EXPECT_EQ(r.BoltH, r.M) << r.M;
    EXPECT_EQ(rows[0].NutH, 2.4);
    EXPECT_EQ(rows[1].NutH, 3.2);
    EXPECT_EQ(rows[16].NutD, 95);
}

TEST(TapSizeTable, KeysOfNames)
{
    struct Case { const char16_t* name; std::int32_t key; };
    const Case cases[] = {
        {u"M8×1.25", 8},   {u"M3.9", 3},    {u"M-3.9", -3},   {u"-ネジ呼び寸法", 0},
        {u"M-INF", 0},     {u"M+NAN", 0},   {u"M1e300", 0},   {u"M2147483647", 2147483647},
        {u"M2147483647.9", 2147483647},     {u"M2147483648", 0},
        {u"M-2147483648.5", std::numeric_limits<std::int32_t>::min()}, {u"M-2147483649", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TapSizeKey(c.name), c.key) << UnicodeString(c.name);
}

TEST(TapSizeTable, SizeListFillsEveryRowInOrder)
{
    const std::int32_t expectedKeys[] = {3, 4, 5, 6, 8, 10, 12, 14, 16, 20, 24, 30, 36, 42, 48, 56, 64};
    const auto table = BuildTapSizeTable(kSizeList);
    const auto rows = TapSizeConstants();
    for (size_t i = 0; i < kSizeList.size(); ++i) {
        EXPECT_EQ(TapSizeKey(kSizeList[i]), expectedKeys[i]);
        EXPECT_EQ(table[i].M, rows[i].M);
        EXPECT_EQ(table[i].BoltD, rows[i].BoltD);
        EXPECT_EQ(table[i].BoltH, rows[i].BoltH);
        EXPECT_EQ(table[i].NutD, rows[i].NutD);
        EXPECT_EQ(table[i].NutH, rows[i].NutH);
    }
}

TEST(TapSizeTable, Lookup)
{
    const auto table = BuildTapSizeTable(kSizeList);
    const std::int32_t n = static_cast<std::int32_t>(kSizeList.size());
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
    EXPECT_EQ(table[0].M, 0);
    EXPECT_EQ(table[0].BoltD, 0);
    EXPECT_EQ(FindTapSize(table.get(), 4, 5), &table[1]);
    EXPECT_EQ(FindTapSize(table.get(), 4, 0), nullptr);  // unfilled rows are never found
}

TEST(TapSizeTable, EmptyListFindsNothing)
{
    const auto table = BuildTapSizeTable({});
    EXPECT_EQ(FindTapSize(table.get(), 0, 3), nullptr);
    EXPECT_EQ(FindTapSize(nullptr, 0, 3), nullptr);
}

}  // namespace
