// A 40-sheet workbook of in100_lianjia, the largest a command makes: the whole
// generate command beside a floor (libxlsxwriter alone writing the same texts
// and layout), and the command's time split into problem lists, layout into
// the in-memory workbook, and the file.
//
// Run: bench_workbook --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//      --benchmark_report_aggregates_only=true
// and compare the medians of BM_Command and BM_Floor.
//
// Heap trimming: libxlsxwriter gets fresh zlib buffers for every member of the
// zip file. With glibc's default thresholds, whether freeing them shrinks the
// heap (and the next member faults the pages in again) depends on what the
// heap held before, so the same work costs 13 ms or 40 ms depending on which
// benchmark ran earlier. main() sets the allocator as the program does
// (tune_allocator), so that floor and command stand on the same footing;
// --default-malloc keeps glibc's defaults (then run one benchmark per process
// to compare).
//
// The same command as a whole process: bench/whole_process.sh.
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "bench_home.hpp"
#include "catalogue/catalogue.hpp"
#include "platform/process_tuning.hpp"
#include "platform/random_source.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/generate.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/text_box.hpp"

namespace {

using namespace tovimo;

constexpr int kSheets = 40;
const ProblemType& kType = catalogue::in100_lianjia;

class DiscardingTextBox final : public TextBox {
  public:
    void empty() override { text.clear(); }
    void append(std::string_view utf8_text) override { text += utf8_text; }
    std::string text;
};

std::vector<std::vector<std::string>> problem_lists() {
    SystemRandomSource random;
    ControlVariable var_chu0{1};
    std::vector<std::vector<std::string>> lists;
    for (int i = 0; i < kSheets; ++i) lists.push_back(build_questions(kType, var_chu0, random));
    return lists;
}

// The whole command of the "100以内连续加法" button with 40 sheets.
void BM_Command(benchmark::State& bench) {
    for (auto _ : bench) {
        ProgramState state;
        state.var.set(kSheets);
        DiscardingTextBox t1;
        DiscardingTextBox t2;
        XlsxSpreadsheet spreadsheet;
        SystemRandomSource random;
        GenerateContext context{state, t1, t2, spreadsheet, random};
        generate_workbook(kType, context);
        if (state.readyfor_print.empty()) bench.SkipWithError(t1.text.c_str());
    }
}

// libxlsxwriter alone: the same sheets, names, widths, heights and texts,
// written straight to a file.
void BM_Floor(benchmark::State& bench) {
    const auto lists = problem_lists();
    const std::string file = (real_path(kOutputFolderText) / "floor.xlsx").string();
    static constexpr std::array<const char*, 5> kHeader = {"班级", "姓名", "学号", "时间", "得分"};
    const std::string title(kType.sheet_title);
    for (auto _ : bench) {
        lxw_workbook* workbook = workbook_new(file.c_str());
        for (int tab = 0; tab < kSheets; ++tab) {
            const std::string name = "Sheet" + std::to_string(kSheets + 1 - tab);
            lxw_worksheet* sheet = workbook_add_worksheet(workbook, name.c_str());
            worksheet_set_column(sheet, 0, 6, 9.5, nullptr);
            for (lxw_row_t row = 0; row < 51; ++row) worksheet_set_row(sheet, row, 13.5, nullptr);
            for (lxw_col_t column = 0; column < 5; ++column) {
                worksheet_write_string(sheet, 0, column, kHeader[column], nullptr);
            }
            worksheet_write_string(sheet, 0, 5, title.c_str(), nullptr);
            const auto& list = lists[static_cast<std::size_t>(kSheets - 1 - tab)];
            for (int k = 0; k < 25; ++k) {
                const auto row = static_cast<lxw_row_t>(2 + 2 * k);
                for (int column = 0; column < 4; ++column) {
                    worksheet_write_string(sheet, row, static_cast<lxw_col_t>(2 * column),
                                           list[static_cast<std::size_t>(25 * column + k)].c_str(),
                                           nullptr);
                }
            }
        }
        if (workbook_close(workbook) != LXW_NO_ERROR) bench.SkipWithError("workbook_close failed");
    }
}

// Split 1: the 40 problem lists.
void BM_Split_ProblemLists(benchmark::State& bench) {
    for (auto _ : bench) benchmark::DoNotOptimize(problem_lists());
}

// Split 2: the 40 sheets laid out in the in-memory workbook, nothing saved.
void BM_Split_Layout(benchmark::State& bench) {
    const auto lists = problem_lists();
    ProgramState state;
    for (auto _ : bench) {
        XlsxSpreadsheet spreadsheet;
        (void)spreadsheet.start_instance();
        for (const auto& list : lists) (void)write_sheet(spreadsheet, list, kType, state);
        (void)spreadsheet.delete_sheet("sheet1");
        benchmark::DoNotOptimize(spreadsheet.workbook());
    }
}

// Split 3: the laid-out workbook saved as a file. The workbook is laid out
// afresh, untimed, before each save, so memory stands as in the command.
void BM_Split_File(benchmark::State& bench) {
    const auto lists = problem_lists();
    ProgramState state;
    const std::string stem = workbook_path_stem(kType, 100);
    for (auto _ : bench) {
        bench.PauseTiming();
        XlsxSpreadsheet spreadsheet;
        (void)spreadsheet.start_instance();
        for (const auto& list : lists) (void)write_sheet(spreadsheet, list, kType, state);
        (void)spreadsheet.delete_sheet("sheet1");
        bench.ResumeTiming();
        if (auto s = spreadsheet.save_as(stem, {}); !s) bench.SkipWithError(s.message().c_str());
    }
}

BENCHMARK(BM_Command)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split_ProblemLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split_Layout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Split_File)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const tovimo::BenchHome home;
    if (!home.made()) return 1;

    bool default_malloc = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--default-malloc") == 0) {
            default_malloc = true;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // The allocator as the program and tovimo-generate set it.
    if (!default_malloc) tune_allocator();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
