// The resource set's bytes are RCDATA resources of the executable, numbered by the table
// (Windows). The loader maps them with the image: the bytes stay valid as long as the program
// runs and are never copied.

#include "base/Resources.h"

#include <windows.h>

std::optional<std::span<const std::uint8_t>> ResourceBytes(const TResourceEntry& entry)
{
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(entry.Id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) return std::nullopt;
    const DWORD size = SizeofResource(module, info);
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (!data) {
        // An empty file makes a resource of no bytes, which some loaders do not map.
        if (size == 0) return std::span<const std::uint8_t>();
        return std::nullopt;
    }
    return std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(data), size);
}

// The loader maps the resources with the image and pages them itself.
void ReleaseResourceMemory(std::span<const std::uint8_t>) {}
void ReleaseAllResourceMemory() {}
