// The resource set holds the bytes themselves (Linux).

#include "base/Resources.h"

std::optional<std::span<const std::uint8_t>> ResourceBytes(const TResourceEntry& entry)
{
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(entry.Data), entry.Size);
}
