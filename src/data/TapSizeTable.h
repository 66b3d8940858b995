#pragma once
// The reference data: bolt head and nut dimensions per metric coarse thread size, the key
// of a size name, building the working table from the size list and looking a key up.
// What the table is shown in, and when it is built, is left to the main window.

#include "base/UnicodeString.h"

#include <cstdint>
#include <memory>
#include <span>

struct TTapSizeEntry {
    std::int32_t M;  // nominal thread diameter, mm; the key
    double BoltD;    // bolt head diameter, mm
    double BoltH;    // bolt head height, mm
    double NutD;     // nut width across flats, mm
    double NutH;     // nut thickness, mm
};

// The 17 constant rows, M3 to M64.
std::span<const TTapSizeEntry> TapSizeConstants();

// The key of a size name: the number after "M", truncated toward zero to a 32-bit integer.
// A name without a number, or whose number is infinite, not a number or outside the 32-bit
// range, has key 0, which no thread size has.
std::int32_t TapSizeKey(const UnicodeString& name);

// One row per name, in order: the constant row whose M is the name's key. A name whose key
// has no constant row leaves its row zeroed (M 0), and lookups never find such a row.
std::unique_ptr<TTapSizeEntry[]> BuildTapSizeTable(std::span<const UnicodeString> names);

// The first row of table[0 .. count-1] whose M equals key; nullptr when there is none.
const TTapSizeEntry* FindTapSize(const TTapSizeEntry* table, std::int32_t count, std::int32_t key);
