// The resource set holds the bytes themselves (Linux).

#include "base/Resources.h"

std::optional<std::span<const std::uint8_t>> ResourceBytes(const TResourceEntry& entry)
{
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(entry.Data), entry.Size);
}

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

// The set's arrays are constants, mapped read-only from the executable file: pages dropped
// from them hold nothing that the file does not, and come back from it when read again. Only
// whole pages inside one resource are dropped.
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
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}
#else
void ReleaseResourceMemory(std::span<const std::uint8_t>) {}
#endif
