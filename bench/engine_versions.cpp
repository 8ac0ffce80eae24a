// 40 problem lists of in100_lianjia with "不重复" unticked, as one command of
// 40 sheets makes them. engine_baseline.sh compiles this file twice, against
// today's engine and against an earlier one (its namespace renamed), and links
// both into one program, so the two are timed alike in the same run.
#include <benchmark/benchmark.h>

#include "catalogue/catalogue.hpp"
#include "platform/random_source.hpp"
#include "worksheet/engine.hpp"

#ifndef ENGINE_LABEL
#define ENGINE_LABEL "today"
#endif

namespace {

void forty_lists(benchmark::State& bench) {
    tovimo::SystemRandomSource random;
    tovimo::ControlVariable var_chu0{1};
    for (auto _ : bench) {
        for (int sheet = 0; sheet < 40; ++sheet) {
            auto list = tovimo::build_questions(tovimo::catalogue::in100_lianjia, var_chu0, random);
            benchmark::DoNotOptimize(list);
        }
    }
}

const auto* const registered =
    benchmark::RegisterBenchmark("in100_lianjia_40_lists/" ENGINE_LABEL, forty_lists)
        -> Unit(benchmark::kMillisecond);

}  // namespace
