// The page fetches the double-size pictures before the program runs, from the scale the build
// wrote into it (NEJI_DOUBLE_SIZE_RATIO); the program shows them from UseDoubleSizePicture's.
// The two must be one scale: a page that fetches below it loads pictures it never shows, one
// that fetches above it leaves the program with no double-size picture to show.
#include "ui/Input.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(PageThreshold, IsWhereTheProgramStartsTheDoubleSizePicture)
{
    const double ratio = NEJI_DOUBLE_SIZE_RATIO;
    EXPECT_TRUE(UseDoubleSizePicture(ratio));
    EXPECT_FALSE(UseDoubleSizePicture(std::nextafter(ratio, 0.0)));
}
