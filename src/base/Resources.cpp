#include "base/Resources.h"

#include "base/Exception.h"

namespace {

const TResourceEntry* FindEntry(std::string_view name)
{
    for (const TResourceEntry& entry : NejiResourceTable())
        if (entry.Name == name) return &entry;
    return nullptr;
}

std::optional<std::span<const std::uint8_t>> Bytes(std::string_view name)
{
    const TResourceEntry* entry = FindEntry(name);
    return entry ? ResourceBytes(*entry) : std::nullopt;
}

}  // namespace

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
