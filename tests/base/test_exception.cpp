/*
 * Checks that BaseException follows the chain of inner exceptions down to the innermost one. Also
 * checks that what() gives a non-ASCII message back as the same narrow text.
 */
#include "base/Exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Exception, InnermostMessage)
{
    auto inner = std::make_shared<Exception>(u"inner");
    auto middle = std::make_shared<Exception>(u"middle", inner);
    const Exception outer(u"outer", middle);
    EXPECT_EQ(outer.BaseException().Message(), UnicodeString(u"inner"));
    EXPECT_STREQ(Exception(u"ネジ").what(), "ネジ");
}

}  // namespace
