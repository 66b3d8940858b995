// Time from a key event at the size box's widget to the three edits rewritten, on the real
// window behind the Qt backend (offscreen platform unless QT_QPA_PLATFORM says otherwise).
// The keys go through Qt's event delivery to the combo box, its event filter and the peer,
// as a keyboard's do; bench_response measures the same keys through the controls alone.
#include "forms/Quorvel_.h"
#include "ui/Application.h"
#include "ui/qt/QtBackend.h"
#include "ui/qt/QtPeerWidgets.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <cstdint>
#include <string>

namespace {

struct TWindow {
    TWindow()
    {
        int argc = 0;
        app.SetBackend(CreateQtBackend(argc, nullptr));
        app.Initialize();
        app.CreateForm(form);
        app.Backend()->ShowForm(*form);
        if (!QTest::qWaitForWindowActive(QtWidgetOf(*form))) std::fprintf(stderr, "the window did not become active\n");
        combo = qobject_cast<QComboBox*>(QtWidgetOf(*form->cboxTapSize));
        combo->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    QLineEdit* EditH() const { return qobject_cast<QLineEdit*>(QtWidgetOf(*form->leditH)); }

    TApplication app{u"NejiKikaku"};
    TQuorvel_Form1* form = nullptr;
    QComboBox* combo = nullptr;
};

std::unique_ptr<TWindow> gWindow;

TWindow& Window()
{
    if (!gWindow) gWindow = std::make_unique<TWindow>();
    return *gWindow;
}

// Per key: Ctrl+A, then "M", "1", "2" (M3, M10, M12 in the edits).
void BM_QtTypeSize(benchmark::State& state)
{
    TWindow& w = Window();
    QWidget* combo = w.combo;
    for (auto _ : state) {
        QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(combo, 'M');
        QTest::keyClick(combo, '1');
        QTest::keyClick(combo, '2');
        benchmark::DoNotOptimize(w.EditH()->text());
    }
    if (w.EditH()->text() != QStringLiteral("12")) state.SkipWithError("the edits do not show M12");
    state.counters["per_key"] = benchmark::Counter(double(state.iterations()) * 4,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QtTypeSize)->Unit(benchmark::kMicrosecond);

// The worst texts for Qt's text layout, of length units (a key then adds one and Backspace
// takes it again):
//   0  spaces, tabs and ideographic spaces mixed with letters (the ideographic spaces come
//      from a second font, which the layout switches to and back all along the text);
//   1  plain ASCII;
//   2  "M1" and combining acute accents (U+0301), all on the "1": one cluster of the whole text;
//   3  emoji (surrogate pairs from a colour font) with spaces between them;
//   4  right-to-left text (Hebrew and Arabic letters, spaces, a digit now and then), which the
//      layout reorders.
std::u16string WorstText(std::int64_t kind, size_t units)
{
    std::u16string pattern;
    switch (kind) {
    case 0: pattern = u" \t\u3000x M\u3000ab 1 "; break;
    case 1: pattern = u"  x Mab 1 "; break;
    case 2: pattern = u"\u0301"; break;
    case 3: pattern = u"\U0001F600 \U0001F9EA"; break;
    default: pattern = u"\u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 3 "; break;
    }
    std::u16string text = kind == 2 ? u"M1" : u"";
    while (text.size() < units) text += pattern;
    text.resize(units);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.back() = u' ';  // no half pair
    return text;
}

// A key typed at the end of a pasted text that fills the box but for one unit, then taken
// back with Backspace.
void BM_QtKeyAfterLongPaste(benchmark::State& state)
{
    TWindow& w = Window();
    QWidget* combo = w.combo;
    const size_t units = static_cast<size_t>(w.form->cboxTapSize->MaxLength()) - 1;
    const std::u16string big = WorstText(state.range(0), units);
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(big));
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_End);
    if (w.form->cboxTapSize->Text().view() != big) state.SkipWithError("the paste did not arrive whole");
    for (auto _ : state) {
        QTest::keyClick(combo, '7');
        QTest::keyClick(combo, Qt::Key_Backspace);
        benchmark::DoNotOptimize(w.EditH()->text());
    }
    if (w.form->cboxTapSize->Text().view() != big) state.SkipWithError("the text changed");
    state.counters["per_key"] = benchmark::Counter(double(state.iterations()) * 2,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["units"] = static_cast<double>(units);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo, Qt::Key_Backspace);
}
BENCHMARK(BM_QtKeyAfterLongPaste)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// For comparison: the same two keys in a plain line edit of the same font holding the same
// kind of text, of the length the second argument gives, with nothing attached. This is what
// Qt itself costs per key on such a text.
void BM_QtPlainLineEditAfterLongText(benchmark::State& state)
{
    TWindow& w = Window();
    QLineEdit plain(QtWidgetOf(*w.form));
    plain.setMaxLength(32767);
    plain.setFont(w.combo->lineEdit()->font());
    plain.setGeometry(w.combo->lineEdit()->geometry());
    plain.show();
    const std::u16string big = WorstText(state.range(0), static_cast<size_t>(state.range(1)));
    plain.setText(QString::fromStdU16String(big));
    plain.end(false);
    for (auto _ : state) {
        QTest::keyClick(&plain, '7');
        QTest::keyClick(&plain, Qt::Key_Backspace);
        benchmark::DoNotOptimize(plain.text());
    }
    if (plain.text().size() != static_cast<qsizetype>(big.size())) state.SkipWithError("the text changed length");
    state.counters["per_key"] = benchmark::Counter(double(state.iterations()) * 2,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QtPlainLineEditAfterLongText)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 4, 1), {255, 1023, 4095, 32766}})
    ->Unit(benchmark::kMicrosecond);

// Clicking the kinds: drawing, labels and values.
void BM_QtKindSwitch(benchmark::State& state)
{
    TWindow& w = Window();
    QWidget* nut = QtWidgetOf(*w.form->rbtnNut);
    QWidget* bolt = QtWidgetOf(*w.form->rbtnBolt);
    for (auto _ : state) {
        QTest::mouseClick(nut, Qt::LeftButton);
        QTest::mouseClick(bolt, Qt::LeftButton);
    }
    state.counters["per_click"] = benchmark::Counter(double(state.iterations()) * 2,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QtKindSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gWindow.reset();  // the window and the QApplication go before the statics do
    return 0;
}
