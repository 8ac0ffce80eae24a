// 40 sheets of 两位数乘两位数 in 竖式 with key and PDF, the whole command of its
// button, beside 40 of the same type in lines with key and PDF.
//
// Run: bench_written --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <string>

#include "bench_home.hpp"
#include "catalogue/catalogue.hpp"
#include "platform/pdf_document.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/text_box.hpp"

namespace {

using namespace tovimo;

class DiscardingTextBox final : public TextBox {
  public:
    void empty() override { text.clear(); }
    void append(std::string_view utf8_text) override { text += utf8_text; }
    std::string text;
};

void generate(benchmark::State& bench, int shushi) {
    PdfDocument pdf;  // fonts looked up once, as in the program
    for (auto _ : bench) {
        ProgramState state;
        state.var.set(40);
        state.var_daan.set(1);
        state.var_pdf.set(1);
        state.var_shushi.set(shushi);
        DiscardingTextBox t1;
        DiscardingTextBox t2;
        XlsxSpreadsheet spreadsheet;
        SystemRandomSource random;
        GenerateContext context{state, t1, t2, spreadsheet, random, &pdf};
        if (generate_workbook(catalogue::liangwei_cheng_liangwei, context) != Generated::kWorkbook)
            bench.SkipWithError(t1.text.c_str());
    }
}

void BM_WrittenWithKeyAndPdf(benchmark::State& bench) { generate(bench, 1); }
void BM_LinesWithKeyAndPdf(benchmark::State& bench) { generate(bench, 0); }

BENCHMARK(BM_WrittenWithKeyAndPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinesWithKeyAndPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const tovimo::BenchHome home;
    if (!home.made()) return 1;
    tune_allocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
