#pragma once
// Files compiled into the program (pictures, the icon, form layouts), found by name.
//
// The data come from one resource set, made by neji_embed_resources() in
// cmake/EmbedResources.cmake, which generates the definition of NejiResourceTable(). On Linux
// the set holds the bytes themselves; on Windows the bytes are RCDATA resources of the
// executable under a number, and the table gives each name its number (resource names would be
// compared without regard to case).
// Because that function is what ties the set to this code, an executable links exactly one
// resource set, and links it itself (as an OBJECT library, or its generated source): an
// archive member that nothing refers to would be dropped by the linker.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#ifdef _WIN32
struct TResourceEntry {
    std::string_view Name;
    unsigned short Id;  // of the RCDATA resource
};
#else
struct TResourceEntry {
    std::string_view Name;
    const unsigned char* Data;
    std::size_t Size;
};
#endif

// Defined by the generated source of the executable's resource set.
std::span<const TResourceEntry> NejiResourceTable();

// The bytes of the resource called name (the file's base name, with the set's prefix), or an
// empty span when there is none. Names are compared exactly, case included.
std::span<const std::uint8_t> LookupResource(std::string_view name);

// The bytes of entry; empty when the executable does not hold them (only on Windows, where the
// bytes live apart from the table). Defined once per platform.
std::optional<std::span<const std::uint8_t>> ResourceBytes(const TResourceEntry& entry);

// Says that the program is done with bytes, a part of a compiled-in resource, for now. Where
// the system allows, the memory they occupy is given back: the bytes stay valid and are read
// again from the executable file when next used. Anything that is not part of a resource is
// left alone.
void ReleaseResourceMemory(std::span<const std::uint8_t> bytes);

// The same for every compiled-in resource at once: for when the program is done with all of
// them for now. Each call costs the system a round of work (a few tenths of a millisecond on
// a loaded machine), so they are made sparingly.
void ReleaseAllResourceMemory();

// Bytes the program is given while it runs, under a name, found by LookupResource as if they
// were compiled in (the browser program receives its double-size drawings from the page so,
// and only on a display that shows them). They are kept until the program ends, so spans of
// them stay valid: a name already known, compiled in or given, keeps the bytes it has.
void AddResource(std::string_view name, std::vector<std::uint8_t> bytes);

// As LookupResource, but throws Exception when the resource is missing: for resources the
// program cannot work without.
std::span<const std::uint8_t> ResourceOrThrow(std::string_view name);
