#pragma once
// What the window must show for each of its 17 sizes, typed from the standards and not from
// the program's own rows: the socket head cap screw of ISO 4762 (head diameter dk max, head
// height k max) and the hexagon nut of DIN 934 (width across flats s, height m), in mm.
// Written as the window shows them, so a test compares text with text; the size name is the
// size list's entry with its coarse pitch (ISO 261).

#include <array>

struct TStandardSize {
    const char16_t* Name;
    const char16_t* M;
    const char16_t* BoltD;
    const char16_t* BoltH;
    const char16_t* NutD;
    const char16_t* NutH;
};

// clang-format off
inline constexpr std::array<TStandardSize, 17> kStandardSizes{{
    //  name          M      bolt dk  bolt k   nut s    nut m
    {u"M3×0.5",   u"3",  u"5.5",  u"3",   u"5.5", u"2.4"},
    {u"M4×0.7",   u"4",  u"7",    u"4",   u"7",   u"3.2"},
    {u"M5×0.8",   u"5",  u"8.5",  u"5",   u"8",   u"4"},
    {u"M6×1.0",   u"6",  u"10",   u"6",   u"10",  u"5"},
    {u"M8×1.25",  u"8",  u"13",   u"8",   u"13",  u"6.5"},
    {u"M10×1.5",  u"10", u"16",   u"10",  u"17",  u"8"},
    {u"M12×1.75", u"12", u"18",   u"12",  u"19",  u"10"},
    {u"M14×2.0",  u"14", u"21",   u"14",  u"22",  u"11"},
    {u"M16×2.0",  u"16", u"24",   u"16",  u"24",  u"13"},
    {u"M20×2.5",  u"20", u"30",   u"20",  u"30",  u"16"},
    {u"M24×3.0",  u"24", u"36",   u"24",  u"36",  u"19"},
    {u"M30×3.5",  u"30", u"45",   u"30",  u"46",  u"24"},
    {u"M36×4.0",  u"36", u"54",   u"36",  u"55",  u"29"},
    {u"M42×4.5",  u"42", u"63",   u"42",  u"65",  u"34"},
    {u"M48×5.0",  u"48", u"72",   u"48",  u"75",  u"38"},
    {u"M56×5.5",  u"56", u"84",   u"56",  u"85",  u"45"},
    {u"M64×6.0",  u"64", u"96",   u"64",  u"95",  u"51"},
}};
// clang-format on
