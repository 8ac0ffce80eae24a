// The answer key as files: with "附答案" ticked both workbooks are read back by
// openpyxl, the key laid out like the problems and every answer right; unticked
// no key is written; and a key that cannot be saved leaves the problems
// workbook standing and nothing else behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "workbook_test_support.hpp"
#include "worksheet/generation_files.hpp"
#include "worksheet/key_check.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;

constexpr unsigned kSeed = 11;
constexpr int kSheets = 3;

// One sheet of a dump_workbook.py listing: its layout lines (widths, heights),
// its page footer ("<size>\t<text>") and its cells by A1 name.
struct DumpedSheet {
    std::vector<std::string> layout;
    std::string footer;
    std::map<std::string, std::string> cells;
};

// The listing's workbook lines (sheet names, active sheet) and its sheets.
struct DumpedWorkbook {
    std::vector<std::string> book;
    std::vector<DumpedSheet> sheets;
};

DumpedWorkbook openpyxl_read(const fs::path& workbook) {
    const CommandResult result =
        run_command("/usr/bin/python3 " + shell_quoted(TOVIMO_DUMP_WORKBOOK_SCRIPT) + " " +
                    shell_quoted(workbook.string()));
    EXPECT_EQ(result.exit_code, 0) << "openpyxl could not read " << workbook;
    DumpedWorkbook dumped;
    for (const std::string& line : lines_of(result.output)) {
        if (line.starts_with("in\t")) {
            dumped.sheets.emplace_back();
            dumped.sheets.back().layout.push_back(line);
        } else if (dumped.sheets.empty()) {
            dumped.book.push_back(line);
        } else if (line.starts_with("footer\t")) {
            dumped.sheets.back().footer = line.substr(7);
        } else if (line.starts_with("cell\t")) {
            // cell <A1> <type> <text>: every text is stored as text.
            const std::size_t name_end = line.find('\t', 5);
            EXPECT_EQ(line.substr(name_end, 3), "\ts\t") << line;
            dumped.sheets.back().cells[line.substr(5, name_end - 5)] = line.substr(name_end + 3);
        } else {
            dumped.sheets.back().layout.push_back(line);
        }
    }
    return dumped;
}

std::string a1(int row, int column) {
    return std::string(1, static_cast<char>('A' + column)) + std::to_string(row + 1);
}

class KeyReadBackTest : public TempHome,
                        public ::testing::WithParamInterface<std::tuple<const ProblemType*, bool>> {
};

TEST_P(KeyReadBackTest, TheKeyMirrorsTheWorkbookWithEveryAnswerRight) {
    const auto& [type, fifty] = GetParam();
    Generation generation;
    generation.state.var_daan.set(1);
    generation.run(*type, kSheets, fifty, kSeed);

    const int tishu = fifty ? 50 : 100;
    const std::string stem = workbook_path_stem(*type, tishu);
    const std::string key_stem = answer_key_path_stem(*type, tishu);
    EXPECT_EQ(generation.t1.text, confirmation_line(stem) + "\n已生成答案 " + key_stem);
    EXPECT_EQ(generation.state.readyfor_print, stem);

    const DumpedWorkbook problems = openpyxl_read(workbook_file(stem));
    const DumpedWorkbook key = openpyxl_read(workbook_file(key_stem));

    // The same sheet names in the same order, the same widths and heights.
    EXPECT_EQ(key.book, problems.book);
    ASSERT_EQ(problems.sheets.size(), static_cast<std::size_t>(kSheets));
    ASSERT_EQ(key.sheets.size(), problems.sheets.size());

    // The problems are those the seed gives, as without the key.
    const auto lists = replay_lists(*type, kSheets, kSeed);
    for (std::size_t tab = 0; tab < problems.sheets.size(); ++tab) {
        SCOPED_TRACE("tab " + std::to_string(tab));
        const DumpedSheet& sheet = problems.sheets[tab];
        const DumpedSheet& answers = key.sheets[tab];
        EXPECT_EQ(answers.layout, sheet.layout);
        // A sheet and its key carry the same number and stamp; the key says so.
        const std::string foot = "第 " + std::to_string(tab + 1) + " 张 / 共 " +
                                 std::to_string(kSheets) + " 张  " + std::string(kFixedMinute);
        EXPECT_EQ(sheet.footer, "9\t" + foot);
        EXPECT_EQ(answers.footer, "9\t答案  " + foot);
        const auto& list = lists[static_cast<std::size_t>(kSheets) - 1 - tab];

        int problem_cells = 0;
        for (int row = 0; row < 53; ++row) {
            for (int column = 0; column < 8; ++column) {
                const std::string name = a1(row, column);
                const std::string expected =
                    expected_cell(row, column, list, type->sheet_title, fifty);
                const auto cell = sheet.cells.find(name);
                const auto answer = answers.cells.find(name);
                if (expected.empty()) {
                    EXPECT_EQ(cell, sheet.cells.end()) << name;
                    EXPECT_EQ(answer, answers.cells.end()) << name;
                    continue;
                }
                ASSERT_NE(cell, sheet.cells.end()) << name;
                ASSERT_NE(answer, answers.cells.end()) << name;
                EXPECT_EQ(cell->second, expected) << name;
                if (row == 0) {
                    EXPECT_EQ(answer->second,
                              column == 5 ? std::string(type->sheet_title) + "答案" : expected)
                        << name;
                    continue;
                }
                ++problem_cells;
                EXPECT_EQ(key_mismatch(cell->second, answer->second), "") << name;
            }
        }
        EXPECT_EQ(problem_cells, tishu);
        EXPECT_EQ(answers.cells.size(), sheet.cells.size()) << "no cell beyond the cell map";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, KeyReadBackTest,
    ::testing::Combine(::testing::Values(&catalogue::in100_lianjia_and_lianjian_ronghe,  // no blank
                                         &catalogue::in20_tiankongti,      // one blank
                                         &catalogue::in100_tiankongti_2),  // three numbers
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)->key) +
               (std::get<1>(info.param) ? "_50" : "_100");
    });

std::map<fs::path, std::string> snapshot(const fs::path& home) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        files[entry.path()] = entry.is_directory() ? "<folder>" : file_bytes(entry.path());
    }
    return files;
}

class AnswerKeyFileTest : public TempHome {};

TEST_F(AnswerKeyFileTest, UntickedWritesTheWorkbookAlone) {
    Generation generation;
    generation.run(catalogue::in10_jia, 2, false, kSeed);
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    EXPECT_EQ(generation.t1.text, confirmation_line(stem));
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder())) entries.push_back(entry.path());
    EXPECT_THAT(entries, ::testing::ElementsAre(workbook_file(stem)));
}

// A key beside a workbook always belongs to it: one left from an earlier
// generation of the same name goes when the box is unticked.
TEST_F(AnswerKeyFileTest, AKeyOfEarlierProblemsDoesNotOutliveThem) {
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    const fs::path key = workbook_file(answer_key_path_stem(catalogue::in10_jia, 100));
    Generation with_key;
    with_key.state.var_daan.set(1);
    with_key.run(catalogue::in10_jia, 1, false, kSeed);
    ASSERT_TRUE(fs::exists(key)) << with_key.t1.text;

    Generation without_key;
    without_key.run(catalogue::in10_jia, 1, false, kSeed + 1);
    const std::vector<fs::path> kept = kept_generations(folder());
    ASSERT_EQ(kept.size(), 1u) << without_key.t1.text;
    EXPECT_EQ(without_key.t1.text, confirmation_line(stem) + "\n" + kept_note(kept[0]));
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder())) entries.push_back(entry.path());
    EXPECT_THAT(entries, ::testing::UnorderedElementsAre(workbook_file(stem), folder() / "以前"));
    // The earlier key is kept with its workbook, not beside the new one.
    EXPECT_THAT(kept_names(kept[0]),
                ::testing::UnorderedElementsAre(workbook_file(stem).filename().string(),
                                                key.filename().string()));
}

// A link at the key's name is not the program's to replace or remove: the
// generation changes nothing and says so; the link and the file it leads to stay.
TEST_F(AnswerKeyFileTest, ALinkAtTheKeysNameIsLeftAlone) {
    const fs::path key = workbook_file(answer_key_path_stem(catalogue::in10_jia, 100));
    const fs::path elsewhere = home_ / "elsewhere.xlsx";
    std::ofstream(elsewhere) << "a file of the teacher's own";
    fs::create_symlink(elsewhere, key);
    const auto before = snapshot(home_);
    Generation generation;
    generation.run(catalogue::in10_jia, 1, false, kSeed);
    EXPECT_EQ(generation.t1.text,
              "生成失败：" + foreign_file_reason("10以内加法100题答案.xlsx", "链接"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(key)));
    EXPECT_EQ(snapshot(home_), before);
}

// A generation ended by a signal at any step: generation_kill_test.cpp.

// The disk fills up between the workbook and its key: the new workbook
// stands whole, the key is not saved and says why, the old key is gone and
// nothing half-written is left.
TEST_F(AnswerKeyFileTest, AKeyOnAFullDiskIsNotSavedAndSaysWhy) {
    SmallDisk disk(home_ / "disk", "2m");
    if (!disk.made()) GTEST_SKIP() << "needs root to mount a small file system";
    const fs::path home = home_ / "disk" / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(ensure_output_folder().ok());
    const ProblemType& type = catalogue::in10_jia;
    const fs::path workbook = workbook_file(workbook_path_stem(type, 100));
    const fs::path key = workbook_file(answer_key_path_stem(type, 100));
    Generation earlier;
    earlier.state.var_daan.set(1);
    earlier.run(type, 40, false, kSeed);
    ASSERT_TRUE(fs::exists(key)) << earlier.t1.text;

    Generation later;
    later.state.var_daan.set(1);
    later.spreadsheet.before_save = [&](std::string_view stem) {
        if (stem.ends_with("答案")) disk.fill(6 * 1024);
    };
    later.run(type, 40, false, kSeed + 1);
    fs::remove(home_ / "disk" / "filler");

    const std::vector<std::string> lines = lines_of(later.t1.text);
    const std::vector<fs::path> kept = kept_generations(workbook.parent_path());
    ASSERT_EQ(kept.size(), 1u) << later.t1.text;
    // The key's line leaves no room: the note takes the third.
    ASSERT_EQ(lines.size(), 3u) << later.t1.text;
    EXPECT_EQ(lines[2], kept_note(kept[0]));
    EXPECT_EQ(lines[0], confirmation_line(workbook_path_stem(type, 100)));
    EXPECT_THAT(cause_of_line(lines[1], "答案生成失败：无法保存 ",
                              workbook_file_name(answer_key_path_stem(type, 100))),
                HasSubstr("磁盘已满"));
    const auto books = read_cells({workbook}, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0].size(), 40u) << "the new workbook whole";
    EXPECT_EQ(books[0][0].at("A3"), replay_lists(type, 40, kSeed + 1)[39][0]);
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(workbook.parent_path()))
        entries.push_back(entry.path());
    EXPECT_THAT(entries,
                ::testing::UnorderedElementsAre(workbook, workbook.parent_path() / "以前"));
    EXPECT_EQ(kept_names(kept[0]).size(), 2u) << "the earlier workbook and key, kept together";
}

// A folder at the key's name is not the program's either: nothing changes.
TEST_F(AnswerKeyFileTest, AFolderAtTheKeysPathChangesNothing) {
    const ProblemType& type = catalogue::in10_tiankongti_2;
    const fs::path blocked = workbook_file(answer_key_path_stem(type, 100));
    fs::create_directory(blocked);
    std::ofstream(blocked / "keep.txt") << "x";
    const auto before = snapshot(home_);

    Generation generation;
    generation.state.var_daan.set(1);
    generation.state.readyfor_print = "C:/数学题/10以内减法100题";
    generation.run(type, 2, false, kSeed);

    EXPECT_EQ(generation.t1.text,
              "生成失败：" + foreign_file_reason("10以内填空题(2)100题答案.xlsx", "文件夹"));
    EXPECT_EQ(generation.state.readyfor_print, "C:/数学题/10以内减法100题");
    EXPECT_EQ(snapshot(home_), before);
}

}  // namespace
}  // namespace tovimo::testing
