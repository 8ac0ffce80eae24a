// Problem lists for the least accepting type: one sheet, and a 40-sheet batch
// with "不重复" unticked and ticked. Beside them, 40 sheets of a type whose
// forms run out of texts on every sheet (36 texts for 100 problems), where
// sheets without repeats draw most again; and 40 sheets of every type of the
// catalogue, "forty_sheets_of/<key>", so the types of the second page can be
// set beside the slowest of the first.
#include <benchmark/benchmark.h>

#include <string>

#include "catalogue/catalogue.hpp"
#include "platform/random_source.hpp"
#include "worksheet/engine.hpp"

namespace {

using namespace tovimo;

void BM_BuildQuestions_OneSheet(benchmark::State& bench) {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    for (auto _ : bench) {
        auto list = build_questions(catalogue::in100_lianjia, var_chu0, random);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_BuildQuestions_OneSheet)->Unit(benchmark::kMicrosecond);

void BM_BuildQuestions_FortySheets(benchmark::State& bench) {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    for (auto _ : bench) {
        for (int sheet = 0; sheet < 40; ++sheet) {
            auto list = build_questions(catalogue::in100_lianjia, var_chu0, random);
            benchmark::DoNotOptimize(list);
        }
    }
}
BENCHMARK(BM_BuildQuestions_FortySheets)->Unit(benchmark::kMillisecond);

void forty_sheets(benchmark::State& bench, const ProblemType* type, Repeats repeats) {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    for (auto _ : bench) {
        for (int sheet = 0; sheet < 40; ++sheet) {
            auto list = build_questions(*type, var_chu0, random, repeats);
            benchmark::DoNotOptimize(list);
        }
    }
}
BENCHMARK_CAPTURE(forty_sheets, in100_lianjia_no_repeats, &catalogue::in100_lianjia,
                  Repeats::avoided)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(forty_sheets, in20_jinweijia, &catalogue::in20_jinweijia, Repeats::allowed)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(forty_sheets, in20_jinweijia_no_repeats, &catalogue::in20_jinweijia,
                  Repeats::avoided)
    ->Unit(benchmark::kMillisecond);

// One benchmark per type, named by page and key: "forty_sheets_of/p2/yushu_chu".
const bool every_type_registered = [] {
    for (const ProblemType* type : catalogue::all_types()) {
        const std::string name =
            "forty_sheets_of/p" + std::to_string(type->page) + "/" + std::string(type->key);
        benchmark::RegisterBenchmark(name.c_str(), forty_sheets, type, Repeats::allowed)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
