#include "base/Resources.h"

#include "base/Exception.h"

#include <functional>
#include <map>
#include <string>

namespace {

const TResourceEntry* FindEntry(std::string_view name)
{
    for (const TResourceEntry& entry : NejiResourceTable())
        if (entry.Name == name) return &entry;
    return nullptr;
}

// The resources given at run time. A map's elements stay where they are, and each vector is
// left as it was given, so their bytes never move.
std::map<std::string, std::vector<std::uint8_t>, std::less<>>& AddedResources()
{
    static std::map<std::string, std::vector<std::uint8_t>, std::less<>> added;
    return added;
}

std::optional<std::span<const std::uint8_t>> Bytes(std::string_view name)
{
    if (const TResourceEntry* entry = FindEntry(name)) return ResourceBytes(*entry);
    const auto& added = AddedResources();
    if (const auto it = added.find(name); it != added.end()) return std::span<const std::uint8_t>(it->second);
    return std::nullopt;
}

}  // namespace

void AddResource(std::string_view name, std::vector<std::uint8_t> bytes)
{
    if (FindEntry(name)) return;
    AddedResources().try_emplace(std::string(name), std::move(bytes));
}

std::span<const std::uint8_t> LookupResource(std::string_view name)
{
    return Bytes(name).value_or(std::span<const std::uint8_t>());
}

std::span<const std::uint8_t> ResourceOrThrow(std::string_view name)
{
    // An embedded empty file is present, only with no bytes: only a missing name is an error.
    const auto bytes = Bytes(name);
    if (!bytes)
        throw Exception(u"Resource \"" + UnicodeString::FromUtf8(name) +
                        u"\" is missing from the program.");
    return *bytes;
}
