#pragma once
// TStrings: an ordered list of texts, as the items of a list or combo box.

#include "base/UnicodeString.h"

#include <span>
#include <vector>

class TStrings {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    const UnicodeString& operator[](int index) const { return FItems.at(static_cast<size_t>(index)); }
    void Add(UnicodeString s) { FItems.push_back(std::move(s)); }
    void Clear() { FItems.clear(); }
    // Index of the first item equal to s (case-sensitive), -1 when none is.
    int IndexOf(const UnicodeString& s) const;
    std::span<const UnicodeString> view() const { return FItems; }
    friend bool operator==(const TStrings&, const TStrings&) = default;

private:
    std::vector<UnicodeString> FItems;
};
