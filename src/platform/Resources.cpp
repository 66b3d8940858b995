#include "Resources.h"

#include "SysUtils.h"

namespace {

const TResourceEntry* FindEntry(std::string_view name)
{
    for (const TResourceEntry& entry : NejiResourceTable())
        if (entry.Name == name) return &entry;
    return nullptr;
}

std::span<const std::uint8_t> BytesOf(const TResourceEntry& entry)
{
    return {reinterpret_cast<const std::uint8_t*>(entry.Data), entry.Size};
}

}  // namespace

std::span<const std::uint8_t> LookupResource(std::string_view name)
{
    const TResourceEntry* entry = FindEntry(name);
    return entry ? BytesOf(*entry) : std::span<const std::uint8_t>();
}

std::span<const std::uint8_t> ResourceOrThrow(std::string_view name)
{
    // An embedded empty file is present, only with no bytes: only a missing name is an error.
    const TResourceEntry* entry = FindEntry(name);
    if (!entry)
        throw Exception(u"Resource \"" + UnicodeString::FromUtf8(name) +
                        u"\" is missing from the program.");
    return BytesOf(*entry);
}
