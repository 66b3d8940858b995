// Feeds arbitrary UTF-16 text and prefixes to StrNumberAfter and to the key of a size name.
// Input layout: the first byte splits the rest into prefix and text (as UTF-16 code units).
#include "data/TapSizeTable.h"
#include "util/Utility.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const size_t units = (size - 1) / 2;
    std::u16string all(units, u'\0');
    for (size_t i = 0; i < units; ++i)
        all[i] = static_cast<char16_t>(data[1 + 2 * i] | (data[2 + 2 * i] << 8));
    const size_t split = std::min<size_t>(data[0] % 8, units);
    const UnicodeString prefix(all.substr(0, split));
    const UnicodeString text(all.substr(split));

    const long double v = StrNumberAfter(text, prefix);
    const std::int32_t key = TapSizeKey(text);

    // Whatever the text, the key is 0 exactly when the number read is not a truncatable value,
    // and the number agrees with the key otherwise.
    const long double m = StrNumberAfter(text, u"M");
    if (std::isfinite(m) && m > -2147483649.0L && m < 2147483648.0L) {
        if (key != static_cast<std::int32_t>(m)) std::abort();
    } else if (key != 0) {
        std::abort();
    }
    // Blanks never change the result.
    if (StrNumberAfter(StrRemoveBlanks(text), prefix) != v && !std::isnan(v)) std::abort();
    return 0;
}
