// Pages and PDF of 40 sheets of in100_lianjia, the most a generation makes:
// the pages laid out from the sheets, and the PDF made from them in memory
// (libharu: the faces read, subset, compressed).
//
// Run: bench_pages --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "layout/printed_page.hpp"
#include "layout/sheet_layout.hpp"
#include "platform/pdf_document.hpp"
#include "platform/random_source.hpp"
#include "worksheet/engine.hpp"

namespace {

using namespace tovimo;

constexpr int kSheets = 40;
const ProblemType& kType = catalogue::in100_lianjia;

std::vector<std::vector<std::string>> problem_lists() {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < kSheets; ++i) lists.push_back(build_questions(kType, var_chu0, random));
    return lists;
}

std::vector<PrintedPage> pages_of(const std::vector<std::vector<std::string>>& lists,
                                  const PageLayout& page = standard_layout()) {
    std::vector<PrintedPage> pages;
    pages.reserve(lists.size());
    for (const auto& list : lists) {
        pages.push_back(printed_page(sheet_layout(list, kType.sheet_title, page)));
    }
    return pages;
}

// The pages alone.
void BM_Pages(benchmark::State& bench) {
    const auto lists = problem_lists();
    for (auto _ : bench) benchmark::DoNotOptimize(pages_of(lists));
}

// Pages and PDF, the fonts looked up as a generation's first PDF does.
void BM_PagesAndPdf(benchmark::State& bench) {
    const auto lists = problem_lists();
    for (auto _ : bench) {
        PageFonts fonts;
        if (auto s = find_page_fonts(fonts); !s) bench.SkipWithError(s.message().c_str());
        std::string bytes;
        if (auto s = render_pdf(pages_of(lists), fonts, bytes); !s) {
            bench.SkipWithError(s.message().c_str());
        }
        bench.counters["bytes"] = static_cast<double>(bytes.size());
    }
}

// 40 sheets of 特大字 with their PDF, against 40 of 标准 above: no slower.
void BM_ExtraLargePagesAndPdf(benchmark::State& bench) {
    const PageLayout& page = layout_for(static_cast<int>(Zihao::tedazi), false);
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < kSheets; ++i)
        lists.push_back(
            texts_of(build_problems(kType, var_chu0, random, Repeats::allowed, {}, page.problems)));
    for (auto _ : bench) {
        PageFonts fonts;
        if (auto s = find_page_fonts(fonts); !s) bench.SkipWithError(s.message().c_str());
        std::string bytes;
        if (auto s = render_pdf(pages_of(lists, page), fonts, bytes); !s) {
            bench.SkipWithError(s.message().c_str());
        }
        bench.counters["bytes"] = static_cast<double>(bytes.size());
    }
}

BENCHMARK(BM_Pages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtraLargePagesAndPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesAndPdf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
