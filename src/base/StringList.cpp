/*
 * Finds an item by a linear, case-sensitive scan from the front, so among duplicates the lowest
 * index is returned.
 */
#include "base/StringList.h"

int TStrings::IndexOf(const UnicodeString& s) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i] == s) return static_cast<int>(i);
    return -1;
}
