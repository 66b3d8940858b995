/*
 * Holds the constant bolt and nut rows and turns a list of size names into a parallel working
 * table. TapSizeKey reads the number after "M" from a name. BuildTapSizeTable copies, for each
 * name, the constant row with that key. FindTapSize then scans the built table linearly for a key.
 */
#include "data/TapSizeTable.h"

#include "util/Utility.h"

#include <array>
#include <cmath>

namespace {

// Each M appears once in these rows, so the first match in BuildTapSizeTable is the only match.
constexpr std::array<TTapSizeEntry, 17> kRows{{
    {3, 5.5, 3, 5.5, 2.4},
    {4, 7, 4, 7, 3.2},
    {5, 8.5, 5, 8, 4},
    {6, 10, 6, 10, 5},
    {8, 13, 8, 13, 6.5},
    {10, 16, 10, 17, 8},
    {12, 18, 12, 19, 10},
    {14, 21, 14, 22, 11},
    {16, 24, 16, 24, 13},
    {20, 30, 20, 30, 16},
    {24, 36, 24, 36, 19},
    {30, 45, 30, 46, 24},
    {36, 54, 36, 55, 29},
    {42, 63, 42, 65, 34},
    {48, 72, 48, 75, 38},
    {56, 84, 56, 85, 45},
    {64, 96, 64, 95, 51},
}};

}  // namespace

std::span<const TTapSizeEntry> TapSizeConstants() { return kRows; }

std::int32_t TapSizeKey(const UnicodeString& name)
{
    const long double value = StrNumberAfter(name, u"M");
    // Only values whose truncation fits in 32 bits may be converted; anything else
    // (including infinities and NaN, for which every comparison is false) is key 0.
    if (!(value > -2147483649.0L && value < 2147483648.0L)) return 0;
    // The cast truncates toward zero: a value of 2.9 gives key 2, which matches no row.
    return static_cast<std::int32_t>(value);
}

std::unique_ptr<TTapSizeEntry[]> BuildTapSizeTable(std::span<const UnicodeString> names)
{
    auto table = std::make_unique<TTapSizeEntry[]>(names.size());  // value-initialised: zeroed
    for (size_t i = 0; i < names.size(); ++i) {
        const std::int32_t key = TapSizeKey(names[i]);
        for (const TTapSizeEntry& row : kRows) {
            // A key of 0, or one that is not among the rows, leaves the zeroed row in place.
            if (row.M == key) {
                table[i] = row;
                break;
            }
        }
    }
    return table;
}

const TTapSizeEntry* FindTapSize(const TTapSizeEntry* table, std::int32_t count, std::int32_t key)
{
    // Key 0 is refused up front, because zeroed rows have M 0 and would otherwise match it.
    if (!table || key == 0) return nullptr;
    for (std::int32_t i = 0; i < count; ++i)
        if (table[i].M == key) return &table[i];
    return nullptr;
}
