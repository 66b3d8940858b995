#pragma once
// Files compiled into the program (pictures, the icon, form layouts), found by name.
//
// The data come from one resource set, made by neji_embed_resources() in
// cmake/EmbedResources.cmake, which generates the definition of NejiResourceTable().
// Because that function is what ties the set to this code, an executable links exactly one
// resource set, and links it itself (as an OBJECT library, or its generated source): an
// archive member that nothing refers to would be dropped by the linker.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct TResourceEntry {
    std::string_view Name;
    const unsigned char* Data;
    std::size_t Size;
};

// Defined by the generated source of the executable's resource set.
std::span<const TResourceEntry> NejiResourceTable();

// The bytes of the resource called name (the file's base name, with the set's prefix), or an
// empty span when there is none. Names are compared exactly, case included.
std::span<const std::uint8_t> LookupResource(std::string_view name);

// As LookupResource, but throws Exception when the resource is missing: for resources the
// program cannot work without.
std::span<const std::uint8_t> ResourceOrThrow(std::string_view name);
