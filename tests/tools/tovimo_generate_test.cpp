// The developer tool tovimo-generate, run as a program: a workbook for every
// problem type in both modes, its exit codes and its usage message.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/folder_messages.hpp"
#include "platform/earlier_files.hpp"
#include "platform/workbook_test_support.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::string tool() { return shell_quoted(TOVIMO_GENERATE); }

class GenerateToolTest
    : public TempHome,
      public ::testing::WithParamInterface<std::tuple<const ProblemType*, bool>> {};

TEST_P(GenerateToolTest, WritesTheWorkbookAndPrintsBothBoxes) {
    const auto& [type, fifty] = GetParam();
    // The tool makes the output folder as start-up does.
    fs::remove(folder());
    const CommandResult result = run_command(tool() + " " + std::string(type->key) + " --sheets 2" +
                                             (fifty ? " --fifty" : ""));
    ASSERT_EQ(result.exit_code, 0) << result.output;

    const std::string stem = workbook_path_stem(*type, fifty ? 50 : 100);
    const std::size_t rule = result.output.find("\n----\n");
    ASSERT_NE(rule, std::string::npos) << result.output;
    EXPECT_EQ(result.output.substr(0, rule), confirmation_line(stem));
    EXPECT_THAT(result.output.substr(rule + 6),
                StartsWith("班级     姓名     学号     时间     得分     " +
                           std::string(type->sheet_title) + "     \n"));
    EXPECT_THAT(file_bytes(workbook_file(stem)), StartsWith("PK")) << "an .xlsx file";
}

INSTANTIATE_TEST_SUITE_P(AllTypes, GenerateToolTest,
                         ::testing::Combine(::testing::ValuesIn(catalogue::all_types()),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)->key) +
                                    (std::get<1>(info.param) ? "_50" : "_100");
                         });

class GenerateToolAnswersTest : public TempHome {};

TEST_F(GenerateToolAnswersTest, AnswersTicksTheKeyAndTheStatusNamesIt) {
    const CommandResult result =
        run_command(tool() + " in100_tiankongti_2 --answers --fifty --sheets 2");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = workbook_path_stem(catalogue::in100_tiankongti_2, 50);
    const std::string key_stem = answer_key_path_stem(catalogue::in100_tiankongti_2, 50);
    EXPECT_THAT(result.output,
                StartsWith(confirmation_line(stem) + "\n已生成答案 " + key_stem + "\n----\n"));
    EXPECT_THAT(file_bytes(workbook_file(stem)), StartsWith("PK"));
    EXPECT_THAT(file_bytes(workbook_file(key_stem)), StartsWith("PK"));
}

// A folder at the key's name is not the program's: nothing is saved, and
// the status says which file is in the way and what to do.
TEST_F(GenerateToolAnswersTest, AFolderAtTheKeysNameSavesNothing) {
    const std::string key_stem = answer_key_path_stem(catalogue::in10_jia, 100);
    fs::create_directory(workbook_file(key_stem));
    const CommandResult result = run_command(tool() + " in10_jia --answers");
    EXPECT_EQ(result.exit_code, 1) << result.output;
    EXPECT_THAT(result.output,
                StartsWith("生成失败：" +
                           foreign_file_reason("10以内加法100题答案.xlsx", "文件夹") + "\n----\n"));
    EXPECT_FALSE(fs::exists(workbook_file(workbook_path_stem(catalogue::in10_jia, 100))));
}

// A key of earlier problems that cannot be moved (made immutable, which only
// root can do): nothing changes, the workbook and its key stay a pair.
TEST_F(GenerateToolAnswersTest, AnOldKeyThatCannotBeRemovedStopsTheGeneration) {
    ASSERT_EQ(run_command(tool() + " in10_jia --answers").exit_code, 0);
    const fs::path key = workbook_file(answer_key_path_stem(catalogue::in10_jia, 100));
    if (run_command("chattr +i " + shell_quoted(key.string()) + " 2>/dev/null").exit_code != 0) {
        GTEST_SKIP() << "no immutable files here (needs root and a file system that has them)";
    }
    const auto before = files_under(home_);
    const CommandResult result = run_command(tool() + " in10_jia");
    const auto after = files_under(home_);
    run_command("chattr -i " + shell_quoted(key.string()));
    EXPECT_EQ(result.exit_code, 1) << result.output;
    const std::vector<std::string> lines = lines_of(result.output);
    ASSERT_GE(lines.size(), 2u) << result.output;
    EXPECT_THAT(cause_of_line(lines[0], "生成失败：无法替换 ",
                              workbook_file_name(answer_key_path_stem(catalogue::in10_jia, 100))),
                HasSubstr("系统不允许这样做"));
    EXPECT_EQ(after, before);
}

// Two generations of one name at once, thirty times, one of them in every
// other attempt without the session's runtime folder (a terminal beside the
// desktop): whichever ends last leaves its own pair, every answer in its
// problem's cell.
TEST_F(GenerateToolAnswersTest, TwoAtOnceLeaveAMatchingPair) {
    const fs::path workbook = workbook_file(workbook_path_stem(catalogue::in100_lianjia, 100));
    const fs::path key = workbook_file(answer_key_path_stem(catalogue::in100_lianjia, 100));
    const std::string one = tool() + " in100_lianjia --answers --sheets 10 >/dev/null";
    std::vector<fs::path> pairs;
    for (int attempt = 0; attempt < 30; ++attempt) {
        const std::string other = (attempt % 2 == 1 ? "env -u XDG_RUNTIME_DIR " : "") + one;
        const CommandResult both = run_command(one + " & a=$!; " + other +
                                               " & b=$!; wait $a; ea=$?; wait $b; echo $ea $?");
        ASSERT_EQ(both.output, "0 0\n") << "attempt " << attempt;
        const fs::path kept = home_ / ("pair" + std::to_string(attempt));
        fs::create_directory(kept);
        fs::copy_file(workbook, kept / "problems.xlsx");
        fs::copy_file(key, kept / "key.xlsx");
        pairs.push_back(kept / "problems.xlsx");
        pairs.push_back(kept / "key.xlsx");
    }
    const auto books = read_cells(pairs, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), pairs.size());
    for (std::size_t i = 0; i < books.size(); i += 2) {
        EXPECT_EQ(pair_mismatch(books[i], books[i + 1]), "") << "attempt " << i / 2;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{workbook.filename().string(),
                                              key.filename().string(), "以前"}))
        << "nothing but the pair and the earlier generations in the folder";
    // Sixty generations: the 30 latest earlier ones are kept, each a whole pair.
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder() / "以前")) {
        std::vector<std::string> names;
        for (const auto& file : fs::directory_iterator(entry.path()))
            names.push_back(file.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{workbook.filename().string(),
                                                   key.filename().string()}))
            << entry.path();
        kept.push_back(entry.path() / workbook.filename());
        kept.push_back(entry.path() / key.filename());
    }
    EXPECT_EQ(kept.size(), 2 * kKeptGenerations);
    const auto earlier = read_cells(kept, TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(earlier.size(), kept.size());
    for (std::size_t i = 0; i < earlier.size(); i += 2)
        EXPECT_EQ(pair_mismatch(earlier[i], earlier[i + 1]), "") << kept[i];
}

// ---------------------------------------------------------------- a full disk

struct FullDiskRow {
    const char* name;
    std::size_t left;  // bytes left free on the disk
};
void PrintTo(const FullDiskRow& r, std::ostream* os) { *os << r.name; }

class GenerateToolFullDiskTest : public TempHome,
                                 public ::testing::WithParamInterface<FullDiskRow> {};

// The output folder on a disk with no room: the good pair of an earlier
// generation stays byte for byte, and the status says the disk is full.
TEST_P(GenerateToolFullDiskTest, TheEarlierPairStaysAndTheStatusSaysTheDiskIsFull) {
    SmallDisk disk(home_ / "disk", "2m");
    if (!disk.made()) GTEST_SKIP() << "needs root to mount a small file system";
    const fs::path home = home_ / "disk" / "home";
    fs::create_directories(home);
    const std::string run = "HOME=" + shell_quoted(home.string()) + " " + tool() +
                            " in10_jia --sheets 40 --answers 2>/dev/null";
    const CommandResult earlier = run_command(run);
    ASSERT_EQ(earlier.exit_code, 0) << earlier.output;
    const auto before = files_under(home);
    disk.fill(GetParam().left);

    const CommandResult result = run_command(run);
    EXPECT_EQ(result.exit_code, 1) << result.output;
    const std::string t1 = result.output.substr(0, result.output.find("\n----\n"));
    EXPECT_EQ(t1.find('\n'), std::string::npos) << t1;
    EXPECT_THAT(cause_of_line(t1, "生成失败：无法保存 ", "C:/数学题/10以内加法100题.xlsx"),
                HasSubstr("磁盘已满"));
    EXPECT_EQ(files_under(home), before) << "both files as they were, and nothing else";
}

INSTANTIATE_TEST_SUITE_P(Table, GenerateToolFullDiskTest,
                         ::testing::Values(FullDiskRow{"Full", 0},
                                           FullDiskRow{"NearlyFull", 6 * 1024}),
                         [](const auto& info) { return std::string(info.param.name); });

// The temporary folder of the system (TMPDIR) full, the output folder's disk
// with room: the workbook and its key are saved whole.
TEST_P(GenerateToolFullDiskTest, AFullTemporaryFolderElsewhereDoesNotMatter) {
    SmallDisk temporary(home_ / "tmp", "256k");
    if (!temporary.made()) GTEST_SKIP() << "needs root to mount a small file system";
    temporary.fill(GetParam().left);
    const CommandResult result = run_command("TMPDIR=" + shell_quoted((home_ / "tmp").string()) +
                                             " " + tool() + " in10_jia --sheets 40 --answers");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const auto books = read_cells({workbook_file(workbook_path_stem(catalogue::in10_jia, 100)),
                                   workbook_file(answer_key_path_stem(catalogue::in10_jia, 100))},
                                  TOVIMO_DUMP_WORKBOOK_SCRIPT);
    ASSERT_EQ(books.size(), 2u);
    ASSERT_EQ(books[0].size(), 40u);
    for (const SheetCells& sheet : books[0]) EXPECT_EQ(sheet.size(), 106u) << "100 problems";
    EXPECT_EQ(pair_mismatch(books[0], books[1]), "");
}

class GenerateToolNoRepeatsTest : public TempHome {};

TEST_F(GenerateToolNoRepeatsTest, NoRepeatsTicksTheBox) {
    // 45 additions within 10 without 0 for 100 problems: on a sheet without
    // repeats each comes two or three times; drawn freely, hardly ever so.
    const CommandResult result = run_command(tool() + " in10_jia --no-repeats");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string preview = result.output.substr(result.output.find("\n----\n"));
    std::map<std::string, int> counts;
    const std::regex addition(R"(\d+ \+ \d+ = )");
    for (auto it = std::sregex_iterator(preview.begin(), preview.end(), addition);
         it != std::sregex_iterator(); ++it)
        ++counts[it->str()];
    EXPECT_EQ(counts.size(), 45u) << preview;
    for (const auto& [text, n] : counts) EXPECT_TRUE(n == 2 || n == 3) << text << n << " times";
}

class GenerateToolFailureTest : public TempHome {};

TEST_F(GenerateToolFailureTest, ExitsWithOneWhenStandardOutputCannotBeWritten) {
    const CommandResult result = run_command(tool() + " in10_jia >/dev/full 2>/dev/null");
    EXPECT_EQ(result.exit_code, 1);
}

TEST_F(GenerateToolFailureTest, ExitsWithOneWhenTheSaveFails) {
    fs::remove(folder());
    std::ofstream(folder()) << "not a folder";
    const CommandResult result = run_command(tool() + " in10_jia --allow-zero 2>/dev/null");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_THAT(result.output,
                StartsWith("生成失败：" + folder_blocked_reason("C:/数学题") + "\n----\n"));
}

// A reader that has gone before the tool writes (a closed pipe): a plain
// failure, exit 1, not the end by SIGPIPE.
TEST_F(GenerateToolFailureTest, ExitsWithOneWhenThePipeIsClosed) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    ::close(pipe_fds[0]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(pipe_fds[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
        ::execl(TOVIMO_GENERATE, TOVIMO_GENERATE, "in10_jia", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

struct BadArguments {
    const char* name;
    const char* arguments;
};
void PrintTo(const BadArguments& c, std::ostream* os) { *os << c.name; }

class GenerateToolUsageTest : public TempHome,
                              public ::testing::WithParamInterface<BadArguments> {};

TEST_P(GenerateToolUsageTest, ExitsWithTwoAndShowsTheUsage) {
    const CommandResult result = run_command(tool() + " " + GetParam().arguments + " 2>&1");
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_THAT(result.output,
                HasSubstr("usage: tovimo-generate KEY [--sheets N] [--allow-zero] "
                          "[--fifty | --large | --extra-large | --vertical] [--answers] [--no-repeats]"));
    for (const ProblemType* type : catalogue::all_types())  // every page's types
        EXPECT_THAT(result.output, HasSubstr(" " + std::string(type->key)));
    EXPECT_TRUE(fs::is_empty(folder())) << "nothing generated";
}

INSTANTIATE_TEST_SUITE_P(Table, GenerateToolUsageTest,
                         ::testing::Values(BadArguments{"NoKey", ""},
                                           BadArguments{"NoKeyOnlyOptions", "--fifty"},
                                           BadArguments{"UnknownKey", "in10_chengfa"},
                                           BadArguments{"TwoKeys", "in10_jia in10_jian"},
                                           BadArguments{"SheetsNotAChoice", "in10_jia --sheets 4"},
                                           BadArguments{"SheetsZero", "in10_jia --sheets 0"},
                                           BadArguments{"SheetsNotANumber", "in10_jia --sheets x"},
                                           BadArguments{"SheetsMissing", "in10_jia --sheets"},
                                           BadArguments{"UnknownOption", "in10_jia --verbose"},
                                           // 竖式 has a count of its own, and some types no 竖式 form.
                                           BadArguments{"VerticalAndFifty",
                                                        "sanwei_jiajian --vertical --fifty"},
                                           BadArguments{"VerticalAndLarge",
                                                        "sanwei_jiajian --large --vertical"},
                                           BadArguments{"VerticalAndExtraLarge",
                                                        "sanwei_jiajian --vertical --extra-large"},
                                           BadArguments{"VerticalWithoutAForm",
                                                        "in10_jia --vertical"},
                                           BadArguments{"VerticalMix",
                                                        "--mix in10_jia:100 --name 周测 --vertical"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Asked for, the usage goes to standard output and the exit code is 0, even
// with other arguments beside it; nothing is generated.
// The window's remembered choices are the window's: the tool's flags decide.
TEST_F(GenerateToolAnswersTest, TheWindowsSettingsAreNotRead) {
    const fs::path config = fs::path(std::getenv("HOME")) / ".config" / "tovimo";
    fs::create_directories(config);
    std::ofstream(config / "settings.json")
        << R"({"format": 1, "zhangshu": 40, "chuti_50": 1, "daan": 1, "pdf": 1})";
    const CommandResult result =
        run_command("env -u XDG_CONFIG_HOME " + tool() + " in10_jia");
    ASSERT_EQ(result.exit_code, 0) << result.output;
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    EXPECT_THAT(result.output, StartsWith(confirmation_line(stem) + "\n----\n"))
        << "no key, no PDF, 100 problems";
}

class GenerateToolHelpTest : public TempHome {};

TEST_F(GenerateToolHelpTest, PrintsTheUsageAndExitsWithZero) {
    for (const char* arguments : {"--help", "-h", "in10_jia --help"}) {
        const CommandResult result = run_command(tool() + " " + arguments + " 2>/dev/null");
        EXPECT_EQ(result.exit_code, 0) << arguments;
        EXPECT_THAT(result.output, HasSubstr("usage: tovimo-generate KEY [--sheets N]")) << arguments;
        EXPECT_THAT(result.output, HasSubstr(" in10_jia")) << arguments;
    }
    EXPECT_TRUE(fs::is_empty(folder())) << "nothing generated";
}

}  // namespace
}  // namespace tovimo::testing
