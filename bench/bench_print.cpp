// The print button for 40 sheets of in100_lianjia, the most a generation
// makes: press to job accepted by CUPS (pages made a PDF, written aside, sent
// as one job). Needs a print service: bench/print_40.sh starts the tests'
// private one, its queue paused so that its filters do not run meanwhile.
//
// Run: bench/print_40.sh [BUILD_DIR] [REPETITIONS]
#include <benchmark/benchmark.h>
#include <cups/cups.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/daying.hpp"
#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "platform/cups_printer.hpp"
#include "platform/random_source.hpp"
#include "worksheet/engine.hpp"

namespace {

using namespace tovimo;

constexpr int kSheets = 40;
const ProblemType& kType = catalogue::in100_lianjia;

class Box : public TextBox {
  public:
    void empty() override { text.clear(); }
    void append(std::string_view more) override { text += more; }
    std::string text;
};

// The state a 40-sheet generation leaves.
void generated(ProgramState& state) {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    state.readyfor_print = "C:/数学题/100以内连续加法100题";
    for (int i = 0; i < kSheets; ++i) {
        const auto list = build_questions(kType, var_chu0, random);
        state.print_sheets.push_back(sheet_layout(list, kType.sheet_title, false));
    }
}

void press(benchmark::State& bench, CupsPrinter& printer, const ProgramState& state) {
    Box t1;
    daying(state, t1, printer);
    if (printer.job_id() <= 0) bench.SkipWithError(t1.text.c_str());
}

// The program's printer, which looked the fonts up at its first print.
void BM_Print(benchmark::State& bench) {
    ProgramState state;
    generated(state);
    CupsPrinter printer;
    for (auto _ : bench) press(bench, printer, state);
}

// The first press of a run: the fonts are looked up too.
void BM_FirstPrint(benchmark::State& bench) {
    ProgramState state;
    generated(state);
    for (auto _ : bench) {
        CupsPrinter printer;
        press(bench, printer, state);
    }
}

BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
