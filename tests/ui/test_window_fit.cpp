// The window on the screen it opens on: the scale that fits the work area, where the layout
// sits in a larger client area, and where the window goes to lie inside the work area.
// Expected values are worked out by hand from the sizes: the layout 582 x 633, frames as
// Windows 10 draws them (8-pixel borders and a 31-pixel caption at 96 dpi, grown with the DPI).
#include "ui/WindowFit.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

constexpr TPixelSize kLayout{582, 633};

struct TScaleCase {
    const char* Name;
    double Desktop;
    TPixelSize Area, Frame;
    double Want;
};

std::ostream& operator<<(std::ostream& out, const TScaleCase& c) { return out << c.Name; }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const TScaleCase kScaleCases[] = {
    // 1366 x 768 with a 40-pixel taskbar: 728 high. At 125 % the client would be 791 high.
    // 633 * 104 / 96 = 685.75 -> 686, + 39 = 725 fits; at 105, 692 + 39 = 731 does not.
    {"laptop_120dpi_taskbar", 1.25, {1366, 728}, {16, 39}, 104 / 96.0},
    // At 150 % the frame is larger (47 high): 103 gives 679 + 47 = 726, 104 gives 733.
    {"laptop_144dpi_taskbar", 1.5, {1366, 728}, {20, 47}, 103 / 96.0},
    // Room enough: the desktop's scale as it is, also where it is off the 1/96 grid.
    {"room_at_125", 1.25, {1920, 1040}, {16, 39}, 1.25},
    {"room_off_the_grid", 1.3333, {1920, 1040}, {16, 39}, 1.3333},
    // Exactly room: 873 x 950 at 150 % and its frame, to the pixel.
    {"exactly_room_at_150", 1.5, {893, 997}, {20, 47}, 1.5},
    // One pixel short at 150 %: the next whole DPI down (143: 943 + 47 = 990).
    {"one_pixel_short_at_150", 1.5, {893, 996}, {20, 47}, 143 / 96.0},
    // Off the grid and short: the grid below it.
    {"off_the_grid_and_short", 1.3333, {1366, 728}, {16, 39}, 104 / 96.0},
    // Limited by the width: 582 * 112 / 96 = 679 + 16 = 695 fits 700; 113 gives 701.
    {"narrow_area", 2.0, {700, 2000}, {16, 39}, 112 / 96.0},
    // Rounding: at 104 the width is 630.5, which rounds up to 631, one more than the 630 of
    // room a plain division allows; 103 (624) fits.
    {"half_pixel_rounds_up", 1.25, {646, 2000}, {16, 0}, 103 / 96.0},
    // Never below 1x: too small a screen keeps the layout's size.
    {"too_small_even_at_1x", 2.0, {800, 560}, {16, 39}, 1.0},
    {"unscaled_on_a_small_screen", 1.0, {800, 560}, {16, 39}, 1.0},
    // Below 1x the desktop's own scale stays: nothing grows to fit.
    {"desktop_below_1x", 0.75, {300, 300}, {16, 39}, 0.75},
    // What is not a scale counts as 1.
    {"nan", kNaN, {1366, 728}, {16, 39}, 1.0},
    {"infinity", kInf, {1366, 728}, {16, 39}, 1.0},
    {"negative", -2.0, {1366, 728}, {16, 39}, 1.0},
    // A scale past any screen ends at the same answer as a plain one.
    {"huge_desktop_scale", 1e300, {1366, 728}, {16, 39}, 104 / 96.0},
    // Sizes that are not sizes: no room at all, a frame that takes nothing.
    {"negative_area", 1.5, {-5, -5}, {16, 39}, 1.0},
    {"negative_frame", 1.5, {873, 950}, {-100, -100}, 1.5},
};

class FittingScaleTest : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(FittingScaleTest, GivesTheLargestScaleThatFits)
{
    const TScaleCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FittingScale(c.Desktop, c.Area, kLayout, c.Frame), c.Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, FittingScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever the screen, the answer fits where anything can (at 1x or more) and the next DPI
// up would not: an exhaustive sweep over work-area heights near the layout's.
TEST(FittingScale, IsTheLargestWholeDpiThatFitsForEveryHeight)
{
    const TPixelSize frame{16, 39};
    for (int height = 600; height <= 1400; ++height) {
        const TPixelSize area{4000, height};
        const double scale = FittingScale(2.0, area, kLayout, frame);
        SCOPED_TRACE(height);
        ASSERT_GE(scale, 1.0);
        ASSERT_LE(scale, 2.0);
        if (scale == 2.0) {
            EXPECT_LE(ScaledLength(633, 2.0) + 39, height);
            continue;
        }
        const int dpi = static_cast<int>(scale * 96 + 0.5);
        EXPECT_DOUBLE_EQ(scale, dpi / 96.0);
        if (dpi > 96) {
            EXPECT_LE(ScaledLength(633, scale) + 39, height);
        }
        EXPECT_GT(ScaledLength(633, (dpi + 1) / 96.0) + 39, height);
    }
}

TEST(FittingDpi, IsFittingScaleInWholeDpis)
{
    EXPECT_EQ(FittingDpi(120, {1366, 728}, kLayout, {16, 39}), 104);
    EXPECT_EQ(FittingDpi(192, {3840, 2100}, kLayout, {32, 78}), 192);
    EXPECT_EQ(FittingDpi(0, {1366, 728}, kLayout, {16, 39}), 96);
    EXPECT_EQ(FittingDpi(-120, {1366, 728}, kLayout, {16, 39}), 96);
}

TEST(ScaledLength, RoundsHalvesAwayFromZeroAndStaysInRange)
{
    struct Row { int Length; double Scale; int Want; };
    for (const Row& r : {Row{582, 104 / 96.0, 631}, Row{633, 1.25, 791}, Row{633, 1.5, 950}, Row{-3, 1.5, -5},
                         Row{1, kNaN, 0}, Row{1, kInf, std::numeric_limits<int>::max()},
                         Row{-1, kInf, std::numeric_limits<int>::min()}, Row{0, kInf, 0}}) {
        EXPECT_EQ(ScaledLength(r.Length, r.Scale), r.Want) << r.Length << " at " << r.Scale;
    }
}

TEST(LayoutOrigin, CentresTheLayoutWhereTheClientIsLarger)
{
    struct Row { const char* Name; TPixelSize Client, Layout, Want; };
    const Row rows[] = {
        {"the layout's own size", {582, 633}, {582, 633}, {0, 0}},
        {"maximised on 1366 x 768 under a caption", {1366, 705}, {582, 633}, {392, 36}},
        {"wider only", {600, 633}, {582, 633}, {9, 0}},
        {"an odd pixel to spare goes right and down", {585, 634}, {582, 633}, {1, 0}},
        {"smaller than the layout", {120, 80}, {582, 633}, {0, 0}},
        {"a negative layout counts as empty", {100, 100}, {-50, -50}, {50, 50}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(LayoutOrigin(r.Client, r.Layout), r.Want) << r.Name;
    }
}

TEST(PlaceInside, MovesTheWindowIntoTheWorkAreaKeepingItsSize)
{
    const TPixelRect area{0, 0, 1366, 728};
    struct Row { const char* Name; TPixelRect Window, Want; };
    const Row rows[] = {
        {"inside already", {100, 50, 698, 722}, {100, 50, 698, 722}},
        {"over the bottom", {100, 200, 698, 872}, {100, 56, 698, 728}},
        {"over the right edge", {1000, 10, 1598, 682}, {768, 10, 1366, 682}},
        {"above and left of the area", {-40, -30, 558, 642}, {0, 0, 598, 672}},
        {"taller than the area: its top at the area's", {26, 300, 624, 1100}, {26, 0, 624, 800}},
        {"larger than the area both ways", {300, 300, 2300, 1300}, {0, 0, 2000, 1000}},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PlaceInside(r.Window, area), r.Want) << r.Name;
    }
    // A work area that does not start at the origin (a taskbar at the top or left).
    EXPECT_EQ(PlaceInside({0, 0, 598, 672}, {0, 40, 1366, 768}), (TPixelRect{0, 40, 598, 712}));
    EXPECT_EQ(PlaceInside({-5000, 0, -4402, 672}, {-1920, 0, 0, 1040}), (TPixelRect{-1920, 0, -1322, 672}));
}

}  // namespace
