// Time from a key in the size box to the three edits rewritten, through the same control
// calls the backend makes for a key press, on the real window loaded from its layout.
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/Backend.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class TNullBackend : public TBackend {
public:
    void ShowForm(TForm& form) override
    {
        form.SelectFirst();
        form.UserActivated();
    }
    void Run() override {}
    void Quit() override {}
    void ShowMessageBox(const UnicodeString&, const UnicodeString&, TMessageKind) override {}
    TTextSize MeasureText(const TFont&, const UnicodeString& text) const override { return {8 * text.Length(), 24}; }
    UnicodeString DecimalSeparator() const override { return u"."; }
};

struct TWindow {
    TWindow()
    {
        app.SetBackend(std::make_unique<TNullBackend>());
        app.CreateForm(form);
        app.Run();
    }
    TApplication app{u"NejiKikaku"};
    TQuorvel_Form1* form = nullptr;
};

// Select all, then "M", "1", "2": each key auto-completes and rewrites the edits.
void BM_TypeSize(benchmark::State& state)
{
    TWindow w;
    TComboBox& box = *w.form->cboxTapSize;
    for (auto _ : state) {
        box.UserSelect(0, box.Text().Length());
        box.UserType(u"M");
        box.UserType(u"1");
        box.UserType(u"2");
        benchmark::DoNotOptimize(w.form->leditH->Text());
    }
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_TypeSize);

// A key typed at the end of a pasted text that fills the box (one less, so the key fits).
void BM_KeyAfterLongPaste(benchmark::State& state)
{
    TWindow w;
    TComboBox& box = *w.form->cboxTapSize;
    const size_t units = static_cast<size_t>(box.MaxLength()) - 1;
    std::u16string big;
    const std::u16string pattern = u" \t\u3000x M\u3000ab 1 ";
    while (big.size() < units) big += pattern;
    big.resize(units);
    box.UserSelect(0, box.Text().Length());
    box.UserPaste(UnicodeString(big));
    for (auto _ : state) {
        box.UserType(u"7");
        box.UserBackspace();
        benchmark::DoNotOptimize(w.form->leditH->Text());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KeyAfterLongPaste);

// Switching the kind: drawing, labels and values.
void BM_KindSwitch(benchmark::State& state)
{
    TWindow w;
    w.form->cboxTapSize->UserChoose(5);
    for (auto _ : state) {
        w.form->rbtnNut->UserClick();
        w.form->rbtnBolt->UserClick();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_KindSwitch);

}  // namespace

BENCHMARK_MAIN();
