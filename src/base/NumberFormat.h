#pragma once
// Number formatting: integers, and doubles in general format with the user's decimal
// separator. Formatting never consults the C locale: the decimal separator is a setting of
// its own, which the application fills in from the user's regional settings at start-up.

#include "base/UnicodeString.h"

struct TFormatSettings {
    UnicodeString DecimalSeparator = u".";
};
extern TFormatSettings FormatSettings;

// The decimal separator of the process's current C locale ("." when it names none).
UnicodeString DecimalSeparatorFromLocale();
// Reads that separator into FormatSettings (without a backend, the application calls it
// once the user's locale is in force).
void LoadFormatSettingsFromLocale();

// General format with up to 15 significant digits: no trailing zeros, no separator for whole
// numbers ("10", "5.5", "2.4"), exponent form "1E20" / "1E-5" for very large or small values,
// "INF", "-INF" and "NAN" for the non-finite ones.
UnicodeString FloatToStr(double value);
UnicodeString FloatToStr(double value, const TFormatSettings& settings);

// Plain decimal, a minus sign when negative: what the format "%i" writes.
UnicodeString IntToStr(long long value);
