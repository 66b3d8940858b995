// How much of a range of memory is mapped into the process, for the tests of memory given
// back to the system.
#pragma once

#include <cstdint>
#include <span>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>

// How many of the whole pages inside bytes are mapped into the process now (the "present"
// bit of /proc/self/pagemap, which the process may read for itself); negative when it
// cannot be read.
inline int PresentPages(std::span<const std::uint8_t> bytes)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
    const int map = open("/proc/self/pagemap", O_RDONLY);
    if (map < 0) return -1;
    int present = 0;
    for (std::uintptr_t at = (begin + page - 1) / page * page; at + page <= begin + bytes.size(); at += page) {
        std::uint64_t entry = 0;
        if (pread(map, &entry, 8, off_t(at / page * 8)) != 8) present = -1000;
        present += int(entry >> 63);
    }
    close(map);
    return present;
}
#endif
