/*
 * Works out in device pixels how a fixed layout's window meets a work area. FittingScale tries
 * whole-DPI scales through Fits, which scales each layout length with ScaledLength and adds the
 * frame in 64-bit arithmetic; FittingDpi wraps it for integer DPIs. LayoutOrigin and PlaceInside
 * treat each axis alike through a lambda and narrow their 64-bit results back to int with Clamped.
 */
#include "ui/WindowFit.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {

// The largest DPI looked at: far beyond any screen, and small enough for int arithmetic.
constexpr int kLargestDpi = kUnscaledDpi * 64;

int NotNegative(int v) { return std::max(0, v); }

// Saturates to the int range rather than wrapping.
int Clamped(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); }

bool Fits(double scale, TPixelSize area, TPixelSize layout, TPixelSize frame)
{
    const auto need = [scale](int length, int extra) {
        // The 64-bit sum keeps the frame from overflowing a length that ScaledLength already
        // saturated at INT_MAX.
        return static_cast<std::int64_t>(ScaledLength(length, scale)) + extra;
    };
    return need(layout.Width, frame.Width) <= area.Width && need(layout.Height, frame.Height) <= area.Height;
}

}  // namespace

int ScaledLength(int length, double scale)
{
    const double v = std::round(static_cast<double>(length) * scale);
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

double FittingScale(double desktopScale, TPixelSize workArea, TPixelSize layout, TPixelSize frame)
{
    if (!std::isfinite(desktopScale) || desktopScale <= 0) desktopScale = 1;
    if (desktopScale <= 1) return desktopScale;
    const TPixelSize area{NotNegative(workArea.Width), NotNegative(workArea.Height)};
    const TPixelSize size{NotNegative(layout.Width), NotNegative(layout.Height)};
    const TPixelSize extra{NotNegative(frame.Width), NotNegative(frame.Height)};
    if (Fits(desktopScale, area, size, extra)) return desktopScale;

    // Below the desktop's own scale: the whole DPIs from 96 up to the last one under it.
    const double top = std::min(desktopScale * kUnscaledDpi, static_cast<double>(kLargestDpi));
    // This is the last whole DPI under the desktop's: 1.25 gives 120 - 1 = 119, while 1.005 gives
    // 96 and leaves only 1x.
    int highest = static_cast<int>(std::ceil(top)) - 1;
    if (highest <= kUnscaledDpi) return 1;
    // A first guess from the room each way, then corrected by the rounding of the sizes.
    int dpi = highest;
    const auto bound = [](int room, int length) {
        // A zero length sets no limit in that direction.
        if (length <= 0) return static_cast<std::int64_t>(kLargestDpi);
        // This is the floor of the largest DPI with length * dpi / 96 ≤ room + 1/2. For a 1000x800
        // area, a 10x40 frame and a 600x500 layout at 2x, the width gives 1981 * 96 / 1200 = 158
        // and the height 1521 * 96 / 1000 = 146. At 146 the height is 760 + 40 = 800 and fits; at
        // 147 it is 806 and does not.
        return (static_cast<std::int64_t>(room) * 2 + 1) * kUnscaledDpi / (static_cast<std::int64_t>(length) * 2);
    };
    const std::int64_t guess = std::min(bound(area.Width - extra.Width, size.Width),
                                        bound(area.Height - extra.Height, size.Height));
    dpi = Clamped(std::clamp<std::int64_t>(guess, kUnscaledDpi, highest));
    while (dpi > kUnscaledDpi && !Fits(dpi / double(kUnscaledDpi), area, size, extra)) --dpi;
    while (dpi < highest && Fits((dpi + 1) / double(kUnscaledDpi), area, size, extra)) ++dpi;
    return dpi / double(kUnscaledDpi);
}

int FittingDpi(int desktopDpi, TPixelSize workArea, TPixelSize layout, TPixelSize frame)
{
    if (desktopDpi <= 0) desktopDpi = kUnscaledDpi;
    const double scale = FittingScale(desktopDpi / double(kUnscaledDpi), workArea, layout, frame);
    return static_cast<int>(std::lround(scale * kUnscaledDpi));
}

TPixelSize LayoutOrigin(TPixelSize client, TPixelSize layout)
{
    const auto offset = [](int room, int length) {
        const std::int64_t spare = static_cast<std::int64_t>(room) - NotNegative(length);
        // A layout larger than the client sits at 0; a client of 1000 and a layout of 801 give 99.
        return spare > 0 ? Clamped(spare / 2) : 0;
    };
    return {offset(client.Width, layout.Width), offset(client.Height, layout.Height)};
}

TPixelRect PlaceInside(TPixelRect window, TPixelRect workArea)
{
    const auto place = [](int start, int end, int areaStart, int areaEnd) {
        const std::int64_t length = std::max<std::int64_t>(0, static_cast<std::int64_t>(end) - start);
        std::int64_t at = start;
        // A window past the area's end moves back; if it then starts before the area, the start
        // wins, so 0..1200 in 100..1000 becomes 100..1300.
        if (at + length > areaEnd) at = static_cast<std::int64_t>(areaEnd) - length;
        if (at < areaStart) at = areaStart;
        return std::pair<int, int>{Clamped(at), Clamped(at + length)};
    };
    const auto [left, right] = place(window.Left, window.Right, workArea.Left, workArea.Right);
    const auto [top, bottom] = place(window.Top, window.Bottom, workArea.Top, workArea.Bottom);
    return {left, top, right, bottom};
}
