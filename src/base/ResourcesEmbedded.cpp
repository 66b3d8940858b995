// The resource set holds the bytes themselves (Linux).

#include "base/Resources.h"

std::optional<std::span<const std::uint8_t>> ResourceBytes(const TResourceEntry& entry)
{
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(entry.Data), entry.Size);
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

// The set's arrays are constants, mapped read-only from the executable file: pages dropped
// from them hold nothing that the file does not, and come back from it when read again. Only
// whole pages inside resources are dropped. Reading a page of a file makes the system map
// the pages around it as well (fault-around, 64 KB), so the pages of resources within that
// reach of bytes go too.
void ReleaseResourceMemory(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty()) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t end = begin + bytes.size();
    bool inResource = false;
    for (const TResourceEntry& entry : NejiResourceTable()) {
        const auto data = reinterpret_cast<std::uintptr_t>(entry.Data);
        if (begin >= data && end <= data + entry.Size) inResource = true;
    }
    if (!inResource) return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    constexpr std::uintptr_t reach = 64 * 1024;
    const std::uintptr_t low = begin / reach * reach;
    const std::uintptr_t high = (end + reach - 1) / reach * reach;
    for (const TResourceEntry& entry : NejiResourceTable()) {
        const auto data = reinterpret_cast<std::uintptr_t>(entry.Data);
        const std::uintptr_t first = (std::max(low, data) + page - 1) / page * page;
        const std::uintptr_t last = std::min(high, data + entry.Size) / page * page;
        if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
}
#else
void ReleaseResourceMemory(std::span<const std::uint8_t>) {}
#endif
