// Problem lists for the least accepting type: one sheet, and a 40-sheet batch.
#include <benchmark/benchmark.h>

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

}  // namespace

BENCHMARK_MAIN();
