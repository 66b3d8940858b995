// The tests' time factor for the harnesses written in C++: every limit of a wait is a time an
// idle machine needs with room to spare, times this factor, so that a slow or busy machine
// makes a hang take longer to notice and fails no test that is merely slow.
// NEJI_TIME_SCALE holds it: ctest and the test command set it (scripts/time-scale.sh chooses
// it from the machine); a harness started by hand without it uses 1.
#pragma once

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

// The factor; a setting that is not a number above 0 and at most 100 ends the harness with
// a message (the value is read without the locale, which Qt sets to the user's).
inline double TimeScale()
{
    static const double scale = [] {
        const char* text = std::getenv("NEJI_TIME_SCALE");
        if (!text || !*text) return 1.0;
        double value = 0;
        const char* end = text + std::strlen(text);
        const auto [stop, error] = std::from_chars(text, end, value, std::chars_format::fixed);
        if (error != std::errc() || stop != end || !std::isfinite(value) || value <= 0 || value > 100) {
            std::fprintf(stderr, "NEJI_TIME_SCALE='%s' is not a number above 0 and at most 100\n", text);
            std::exit(2);
        }
        return value;
    }();
    return scale;
}

// A limit times the factor, rounded up to whole milliseconds.
inline std::chrono::milliseconds Scaled(std::chrono::milliseconds limit)
{
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(static_cast<double>(limit.count()) * TimeScale())));
}

// The same as a number of milliseconds, as Qt's waits take it.
inline int ScaledMs(int limitMs) { return static_cast<int>(Scaled(std::chrono::milliseconds(limitMs)).count()); }
