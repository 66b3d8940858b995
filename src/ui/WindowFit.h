#pragma once
// How a window of a fixed layout meets the screen it opens on: the scale it shows the layout
// at, so that the whole window fits the monitor's work area; where its layout sits in a client
// area larger than the layout (maximised); and where the window goes so that it lies inside
// the work area. Plain arithmetic in device pixels, without a window: every desktop backend
// asks these functions and leaves the platform's own parts (the work area, the frame's size,
// moving the window) to itself.

struct TPixelSize {
    int Width = 0;
    int Height = 0;

    friend bool operator==(const TPixelSize&, const TPixelSize&) = default;
};

struct TPixelRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TPixelRect&, const TPixelRect&) = default;
};

// A scale as a DPI: 96 is 1x.
inline constexpr int kUnscaledDpi = 96;

// A layout length at scale (layout pixels to device pixels), rounded to the nearest pixel,
// halves away from zero, as both toolkits round a window's size.
int ScaledLength(int length, double scale);

// The scale to show a layout of size layout (in layout pixels) at, on a desktop that asks for
// desktopScale (the monitor's DPI / 96, or the toolkit's device pixel ratio), so that the
// client area at that scale and the frame around it (frame: what the window's frame adds to
// the client's width and height, in device pixels) fit the work area (device pixels).
//   - Where the window fits at desktopScale, or desktopScale is 1 or less, it is desktopScale.
//   - Otherwise the largest scale of 1/96 steps (a whole DPI) at which the window fits, never
//     below 1: on a work area too small even at 1x the window keeps the layout's own size.
// A desktopScale that is not a finite positive number counts as 1; negative sizes as 0.
double FittingScale(double desktopScale, TPixelSize workArea, TPixelSize layout, TPixelSize frame);

// The DPI for FittingScale's answer on a desktop of desktopDpi: FittingScale in whole DPIs.
int FittingDpi(int desktopDpi, TPixelSize workArea, TPixelSize layout, TPixelSize frame);

// Where a layout of size layout sits in a client area of size client: centred in each
// direction the client is larger in (a maximised or enlarged window), at 0 in each other one.
// Returns the offset of the layout's top-left corner in the client.
TPixelSize LayoutOrigin(TPixelSize client, TPixelSize layout);

// The place of a window whose frame is window, moved as little as may be so that it lies in
// workArea: its size stays; where it is larger than the area, its top-left corner goes to the
// area's, so that the caption and the layout's top-left stay on the screen.
TPixelRect PlaceInside(TPixelRect window, TPixelRect workArea);
