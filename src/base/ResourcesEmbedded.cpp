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

namespace {

// Where the set's arrays lie: one generated source defines them one after the other, so
// they and the padding between them form one range of constants.
struct TRange {
    std::uintptr_t Begin = 0;
    std::uintptr_t End = 0;
};

TRange ResourceRange()
{
    TRange range;
    for (const TResourceEntry& entry : NejiResourceTable()) {
        if (entry.Size == 0) continue;
        const auto data = reinterpret_cast<std::uintptr_t>(entry.Data);
        range.Begin = range.Begin ? std::min(range.Begin, data) : data;
        range.End = std::max(range.End, data + entry.Size);
    }
    return range;
}

// The arrays are constants, mapped read-only from the executable file: pages dropped from
// them hold nothing that the file does not, and come back from it when read again. Only
// whole pages inside the arrays' range are dropped, in one call (each call makes the system
// flush the address translations of every thread of the process).
void DropPages(std::uintptr_t begin, std::uintptr_t end)
{
    const TRange range = ResourceRange();
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) return;
    const auto page = static_cast<std::uintptr_t>(pageSize);
    const std::uintptr_t first = (std::max(begin, range.Begin) + page - 1) / page * page;
    const std::uintptr_t last = std::min(end, range.End) / page * page;
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

// Reading a page of a file makes the system map the pages around it as well (fault-around,
// 64 KB), so resource pages within that reach of bytes go too.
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
    constexpr std::uintptr_t reach = 64 * 1024;
    DropPages(begin / reach * reach, (end + reach - 1) / reach * reach);
}

void ReleaseAllResourceMemory()
{
    const TRange range = ResourceRange();
    if (range.Begin < range.End) DropPages(range.Begin, range.End);
}
#else
void ReleaseResourceMemory(std::span<const std::uint8_t>) {}
void ReleaseAllResourceMemory() {}
#endif
