// The key of a size name is computed on every keystroke in the size box, whose text may be a
// paste of up to 32,767 characters. These benchmarks show that this stays far below a
// millisecond and grows linearly with the text's length.
#include "data/TapSizeTable.h"
#include "util/Utility.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Mixed blanks and characters, with a prefix and a number near the end.
UnicodeString MixedText(size_t length)
{
    const std::u16string pattern = u" \t\u3000x M\u3000ab 1 ";
    std::u16string s;
    s.reserve(length);
    while (s.size() + 8 < length) s += pattern.substr(0, std::min(pattern.size(), length - 8 - s.size()));
    s += u"M12×1.75";
    return UnicodeString(s.substr(0, length));
}

void BM_TapSizeKey(benchmark::State& state)
{
    const UnicodeString text = MixedText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(TapSizeKey(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TapSizeKey)->RangeMultiplier(2)->Range(4096, 32768)->Arg(32767)->Complexity(benchmark::oN);

// Only blanks: the case a literal repeated search-and-replace would make quadratic.
void BM_TapSizeKeyAllBlanks(benchmark::State& state)
{
    const UnicodeString text(std::u16string(static_cast<size_t>(state.range(0)), u' '));
    for (auto _ : state) benchmark::DoNotOptimize(TapSizeKey(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TapSizeKeyAllBlanks)->RangeMultiplier(2)->Range(4096, 32768)->Complexity(benchmark::oN);

// A long run of digits after the prefix: the number reader's worst case.
void BM_TapSizeKeyLongNumber(benchmark::State& state)
{
    const UnicodeString text = u"M" + UnicodeString(std::u16string(static_cast<size_t>(state.range(0)), u'7'));
    for (auto _ : state) benchmark::DoNotOptimize(TapSizeKey(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TapSizeKeyLongNumber)->RangeMultiplier(2)->Range(4096, 32768)->Complexity(benchmark::oN);

// The baseline: blanks removed as three passes of repeated first-occurrence replacement,
// which is quadratic in the number of blanks.
void BM_LiteralRemoveBlanks(benchmark::State& state)
{
    const UnicodeString text = MixedText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            StrReplaceAll(StrReplaceAll(StrReplaceAll(text, u" ", u""), u"\u3000", u""), u"\t", u""));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LiteralRemoveBlanks)->RangeMultiplier(2)->Range(1024, 8192)->Complexity(benchmark::oNSquared);

}  // namespace

BENCHMARK_MAIN();
