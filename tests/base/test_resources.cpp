// Files compiled into the program, found by name.

#include "base/Exception.h"
#include "base/Resources.h"
#include "support/PresentPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;
}  // namespace

// unit_tests carries its own resource set (tests/CMakeLists.txt): this file and an empty one,
// under the prefix "test/".
TEST(ResourceTest, EmbeddedFilesAreFoundByName)
{
    std::ifstream in(NEJI_TEST_SOURCE_DIR "/base/test_resources.cpp", std::ios::binary);
    ASSERT_TRUE(in);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto embedded = LookupResource("test/test_resources.cpp");
    EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), onDisk);
    EXPECT_EQ(ResourceOrThrow("test/test_resources.cpp").data(), embedded.data());

    EXPECT_TRUE(LookupResource("test/empty.txt").empty());
    EXPECT_NO_THROW(ResourceOrThrow("test/empty.txt"));  // present, only empty
}

TEST(ResourceTest, MissingResource)
{
    for (const char* name : {"no-such-picture.jpg", "test_resources.cpp", "TEST/test_resources.cpp", ""}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(LookupResource(name).empty());
        try {
            ResourceOrThrow(name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"Resource \"" + UnicodeString::FromUtf8(name) + u"\" is missing from the program.");
        }
    }
}

// Bytes given at run time are found like compiled-in ones and stay where they are: a name
// already known keeps its bytes, so spans handed out before stay valid.
TEST(ResourceTest, AddedResources)
{
    AddResource("added/picture.jpg", Bytes{1, 2, 3});
    const auto added = LookupResource("added/picture.jpg");
    EXPECT_EQ(Bytes(added.begin(), added.end()), (Bytes{1, 2, 3}));
    EXPECT_EQ(ResourceOrThrow("added/picture.jpg").data(), added.data());

    AddResource("added/picture.jpg", Bytes{9});
    EXPECT_EQ(LookupResource("added/picture.jpg").data(), added.data());
    EXPECT_EQ(Bytes(added.begin(), added.end()), (Bytes{1, 2, 3}));

    const auto compiledIn = LookupResource("test/test_resources.cpp");
    AddResource("test/test_resources.cpp", Bytes{7});
    EXPECT_EQ(LookupResource("test/test_resources.cpp").data(), compiledIn.data());

    AddResource("added/empty", Bytes{});  // present, only empty
    EXPECT_TRUE(LookupResource("added/empty").empty());
    EXPECT_NO_THROW(ResourceOrThrow("added/empty"));
    EXPECT_TRUE(LookupResource("added/other").empty());
}

// Memory given back comes back from the executable when read: the bytes stay as they were,
// and whole pages of resources leave the process meanwhile. Memory that is not a
// resource's is never touched (dropping ordinary pages would clear them).
TEST(ResourceTest, ReleasedMemoryKeepsItsBytes)
{
    const auto embedded = LookupResource("test/bolt@2x.jpg");
    ASSERT_GT(embedded.size(), 40000u);
    const Bytes before(embedded.begin(), embedded.end());
#ifdef __linux__
    const int pages = PresentPages(embedded);
    EXPECT_GE(pages, 8) << "all of it was just read";
    // A part of it given back takes the pages the system mapped around it along.
    ReleaseResourceMemory(embedded.subspan(embedded.size() / 2, 16));
    EXPECT_LE(PresentPages(embedded), pages - 5) << "at least the half on one side of it";
    ReleaseResourceMemory(embedded);
    EXPECT_EQ(PresentPages(embedded), 0);
    EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), before);  // read back from the file
    EXPECT_GE(PresentPages(embedded), 8);
    ReleaseAllResourceMemory();
    EXPECT_EQ(PresentPages(embedded), 0);
#else
    ReleaseAllResourceMemory();
    ReleaseResourceMemory(embedded);
#endif
    EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), before);

    Bytes ordinary(64 * 1024, 0x5A);
    ReleaseResourceMemory(ordinary);
    EXPECT_TRUE(std::all_of(ordinary.begin(), ordinary.end(), [](std::uint8_t b) { return b == 0x5A; }));
    // A span that only begins in a resource and runs past its end is not one of its parts.
    ReleaseResourceMemory({embedded.data(), embedded.size() + 1});
    ReleaseResourceMemory({});
    EXPECT_EQ(Bytes(embedded.begin(), embedded.end()), before);
}
