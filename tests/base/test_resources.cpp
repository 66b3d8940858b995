// Files compiled into the program, found by name.

#include "base/Exception.h"
#include "base/Resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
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
