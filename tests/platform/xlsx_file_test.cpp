// The saved workbook file: read back by an independent reader (openpyxl),
// replaced whole by a later save, and left exactly as it was by a save that fails.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <map>
#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/folder_messages.hpp"
#include "workbook_test_support.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr unsigned kSeed = 7;

// What dump_workbook.py prints for the workbook of `lists` (in the order
// generated), worked out from the cell map.
std::vector<std::string> expected_dump(const ProblemType& type,
                                       const std::vector<std::vector<std::string>>& lists,
                                       bool fifty) {
    const int n = static_cast<int>(lists.size());
    std::vector<std::string> lines;
    for (int number = n + 1; number >= 2; --number)
        lines.push_back("sheet\tSheet" + std::to_string(number));
    lines.push_back("active\t0");
    for (int tab = 0; tab < n; ++tab) {
        const auto& list = lists[static_cast<std::size_t>(n - 1 - tab)];
        lines.push_back("in\tSheet" + std::to_string(n + 1 - tab));
        // One A4 page, portrait, whatever the printer's default paper; the
        // application's default margins, which the printed page's geometry assumes.
        lines.push_back("page\t9\tportrait\t1x1\tTrue");
        lines.push_back("margins\t0.7 0.7 0.75 0.75 0.3 0.3");
        // The sheet's place in the tabs, the count and the generation's minute.
        lines.push_back("footer\t9\t第 " + std::to_string(tab + 1) + " 张 / 共 " +
                        std::to_string(n) + " 张  " + std::string(kFixedMinute));
        // A width of 9.5 characters is stored as 9.5 characters plus 5 pixels of
        // padding, in 1/256 of a 7-pixel character: 72 px / 7 = 10.28515625.
        // openpyxl reads back the stored number.
        for (char column = 'A'; column <= 'G'; ++column) {
            lines.push_back(std::string("width\t") + column + "\t10.28515625");
        }
        for (int row = 1; row <= 53; ++row) {
            lines.push_back("height\t" + std::to_string(row) +
                            (row <= 51 ? "\t13.5" : "\tdefault"));
        }
        for (int row = 0; row < 53; ++row) {
            for (int column = 0; column < 8; ++column) {
                const std::string text = expected_cell(row, column, list, type.sheet_title, fifty);
                if (text.empty()) continue;
                lines.push_back("cell\t" + std::string(1, static_cast<char>('A' + column)) +
                                std::to_string(row + 1) + "\ts\t" + text);
            }
        }
    }
    return lines;
}

std::vector<std::string> openpyxl_dump(const fs::path& workbook) {
    const CommandResult result =
        run_command("/usr/bin/python3 " + shell_quoted(TOVIMO_DUMP_WORKBOOK_SCRIPT) + " " +
                    shell_quoted(workbook.string()));
    EXPECT_EQ(result.exit_code, 0) << "openpyxl could not read " << workbook;
    return lines_of(result.output);
}

class ReadBackTest : public TempHome, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadBackTest, OpenpyxlReadsTheCellMapWidthsAndHeights) {
    const bool fifty = GetParam();
    // Three-number problems end in a blank ("12 + 30 + 5 = "), which must survive.
    const ProblemType& type = catalogue::in100_lianjia;
    Generation generation;
    generation.run(type, 3, fifty, kSeed);
    const std::string stem = workbook_path_stem(type, fifty ? 50 : 100);
    ASSERT_EQ(generation.t1.text, confirmation_line(stem));

    EXPECT_EQ(openpyxl_dump(workbook_file(stem)),
              expected_dump(type, replay_lists(type, 3, kSeed), fifty));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadBackTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fifty" : "Hundred"; });

// The Qt window takes the C library's locale from the desktop. One with a
// decimal comma, built here from the locale sources into the test's folder,
// changes nothing in the file: widths and heights keep their decimal point.
class WorkbookLocaleTest : public TempHome {};

TEST_F(WorkbookLocaleTest, ADecimalCommaLeavesTheNumbersAsTheyAre) {
    const fs::path locales = home_ / "locales";
    fs::create_directories(locales);
    if (run_command("localedef -i de_DE -f UTF-8 " + shell_quoted((locales / "de_DE.UTF-8").string()) +
                    " 2>/dev/null")
            .exit_code != 0)
        GTEST_SKIP() << "no locale sources to build de_DE.UTF-8 from";
    setenv("LOCPATH", locales.c_str(), 1);
    const bool comma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                       std::string_view(std::localeconv()->decimal_point) == ",";
    const ProblemType& type = catalogue::in100_lianjia;
    Generation generation;
    if (comma) generation.run(type, 2, false, kSeed);
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");
    ASSERT_TRUE(comma) << "the locale built has no decimal comma";

    const std::string stem = workbook_path_stem(type, 100);
    ASSERT_EQ(generation.t1.text, confirmation_line(stem));
    EXPECT_EQ(openpyxl_dump(workbook_file(stem)),
              expected_dump(type, replay_lists(type, 2, kSeed), false));
}

class WorkbookFileTest : public TempHome {};

TEST_F(WorkbookFileTest, ALaterSaveReplacesTheWorkbookWhole) {
    ::umask(022);
    const ProblemType& type = catalogue::in10_jian;
    const fs::path file = workbook_file(workbook_path_stem(type, 100));
    Generation first;
    first.run(type, 2, false, 1);
    const std::string first_bytes = file_bytes(file);
    Generation second;
    second.run(type, 1, false, 2);
    const std::vector<fs::path> kept = kept_generations(folder());
    ASSERT_EQ(kept.size(), 1u) << second.t1.text;
    ASSERT_EQ(second.t1.text,
              confirmation_line(workbook_path_stem(type, 100)) + "\n" + kept_note(kept[0]));

    // Only the workbook and the earlier one, kept, stand in the folder: no
    // temporary file is left.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder())) entries.push_back(entry.path());
    EXPECT_THAT(entries, ::testing::UnorderedElementsAre(file, folder() / "以前"));
    EXPECT_NE(file_bytes(file), first_bytes);
    EXPECT_EQ(file_bytes(kept[0] / file.filename()), first_bytes) << "the earlier one whole";
    EXPECT_THAT(kept_names(kept[0]), ::testing::ElementsAre(file.filename().string()));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0644)) << "the mode of any new file";
    EXPECT_EQ(openpyxl_dump(file), expected_dump(type, replay_lists(type, 1, 2), false));
}

// The folder removed while the program runs (or a file in its way moved off,
// as start-up asked): the next save makes it again.
TEST_F(WorkbookFileTest, AFolderGoneSinceStartUpIsMadeAgain) {
    const ProblemType& type = catalogue::in10_jia;
    fs::remove_all(folder());
    Generation generation;
    generation.run(type, 1, false, 1);
    EXPECT_EQ(generation.t1.text, confirmation_line(workbook_path_stem(type, 100)));
    EXPECT_TRUE(fs::is_regular_file(workbook_file(workbook_path_stem(type, 100))));
}

// A replaced workbook keeps its mode: a private one stays private.
class WorkbookModeTest : public TempHome, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WorkbookModeTest, AReplacedWorkbookKeepsItsMode) {
    ::umask(022);
    const fs::path file = workbook_file(workbook_path_stem(catalogue::in10_jia, 100));
    Generation first;
    first.run(catalogue::in10_jia, 1, false, 1);
    fs::permissions(file, fs::perms(GetParam()));
    Generation second;
    second.run(catalogue::in10_jia, 1, false, 2);
    const std::vector<fs::path> kept = kept_generations(folder());
    ASSERT_EQ(kept.size(), 1u) << second.t1.text;
    ASSERT_EQ(second.t1.text, confirmation_line(workbook_path_stem(catalogue::in10_jia, 100)) +
                                  "\n" + kept_note(kept[0]));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(GetParam()));
    EXPECT_EQ(fs::status(kept[0] / file.filename()).permissions(), fs::perms(GetParam()))
        << "the earlier workbook keeps its mode where it is kept";
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkbookModeTest, ::testing::Values(0600u, 0640u),
                         [](const auto& info) {
                             return "Mode0" + std::to_string(info.param / 64) +
                                    std::to_string(info.param / 8 % 8) +
                                    std::to_string(info.param % 8);
                         });

// Under any umask the workbook and its key are saved, with the umask's mode.
class WorkbookUmaskTest : public TempHome, public ::testing::WithParamInterface<unsigned> {};

TEST_P(WorkbookUmaskTest, SavesUnderTheUmaskWithItsMode) {
    const mode_t old_mask = ::umask(static_cast<mode_t>(GetParam()));
    Generation generation;
    generation.state.var_daan.set(1);
    generation.run(catalogue::in10_jia, 2, false, kSeed);
    ::umask(old_mask);
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    const std::string key_stem = answer_key_path_stem(catalogue::in10_jia, 100);
    EXPECT_EQ(generation.t1.text, confirmation_line(stem) + "\n已生成答案 " + key_stem);
    for (const std::string& saved : {stem, key_stem}) {
        EXPECT_EQ(fs::status(workbook_file(saved)).permissions(), fs::perms(0666 & ~GetParam()))
            << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(Umasks, WorkbookUmaskTest, ::testing::Values(0222u, 0277u),
                         [](const auto& info) {
                             return "Umask0" + std::to_string(info.param / 64) +
                                    std::to_string(info.param / 8 % 8) +
                                    std::to_string(info.param % 8);
                         });

// ---------------------------------------------------------------- failing saves

constexpr uid_t kNobody = 65534;

struct SaveFailure {
    const char* name;
    // Puts the obstacle in place: home, output folder, workbook file.
    void (*obstruct)(const fs::path&, const fs::path&, const fs::path&);
    bool earlier_workbook;   // a workbook saved by an earlier command stands there first
    bool unprivileged;       // root may write anywhere; the save then runs as nobody
    rlim_t file_size_limit;  // bytes the save may write, 0 for no limit
    const char* reason;      // the system's reason that the line names
    const char* head = "生成失败：无法保存 ";  // the line's start, before the file it names
    // The line's start when it names no workbook (the folder is the trouble).
    std::string (*says)(const fs::path& folder) = nullptr;
};
void PrintTo(const SaveFailure& c, std::ostream* os) { *os << c.name; }

std::map<fs::path, std::string> snapshot(const fs::path& home) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        files[entry.path()] = entry.is_directory() ? "<folder>" : file_bytes(entry.path());
    }
    return files;
}

void write_all(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Runs the generation in a child process, which takes the case's privileges
// and limits; returns t1 and readyfor_print as the child left them.
std::pair<std::string, std::string> generate_in_child(Generation& generation,
                                                      const SaveFailure& c,
                                                      const fs::path& nobody_runtime) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return {"pipe failed", ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (c.unprivileged && ::geteuid() == 0) {
            if (::setenv("XDG_RUNTIME_DIR", nobody_runtime.c_str(), 1) != 0 ||
                ::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
                ::_exit(3);
            }
        }
        if (c.file_size_limit != 0) {
            ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
            const rlimit limit{c.file_size_limit, c.file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
        }
        generation.run(catalogue::in10_jia, 1, false, kSeed);
        write_all(pipe_fds[1], generation.t1.text + '\0' + generation.state.readyfor_print);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string received;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        received.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    const std::size_t nul = received.find('\0');
    if (nul == std::string::npos) return {received, ""};
    return {received.substr(0, nul), received.substr(nul + 1)};
}

class SaveFailureTest : public TempHome, public ::testing::WithParamInterface<SaveFailure> {};

TEST_P(SaveFailureTest, ShowsTheFailureAndChangesNoFile) {
    const SaveFailure& c = GetParam();
    const std::string stem = workbook_path_stem(catalogue::in10_jia, 100);
    const fs::path workbook = workbook_file(stem);

    Generation generation;
    if (c.earlier_workbook) {
        Generation earlier;
        earlier.run(catalogue::in10_jia, 2, false, kSeed + 1);
        ASSERT_EQ(earlier.state.readyfor_print, stem) << earlier.t1.text;
        generation.state.readyfor_print = stem;
    } else {
        generation.state.readyfor_print = "C:/数学题/10以内减法100题";  // an earlier command's
    }
    const std::string readyfor_print = generation.state.readyfor_print;
    fs::permissions(home_, fs::perms(0755));
    c.obstruct(home_, folder(), workbook);
    const auto before = snapshot(home_);

    if (c.unprivileged && ::geteuid() == 0) prepare_nobody();
    const auto [t1, readyfor_print_after] = generate_in_child(generation, c, runtime_);

    if (c.says != nullptr) {
        EXPECT_THAT(t1, StartsWith(c.says(folder())));
        EXPECT_THAT(t1, HasSubstr(c.reason));
    } else {
        EXPECT_THAT(cause_of_line(t1, c.head, workbook_file_name(stem)), HasSubstr(c.reason));
    }
    EXPECT_EQ(t1.find('\n'), std::string::npos) << "one line";
    EXPECT_EQ(readyfor_print_after, readyfor_print);
    // Every file as it was, byte for byte, and no temporary file left beside them.
    EXPECT_EQ(snapshot(home_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveFailureTest,
    ::testing::Values(SaveFailure{"FileAtTheFolderPath",
                                  [](const fs::path&, const fs::path& folder, const fs::path&) {
                                      fs::remove_all(folder);
                                      std::ofstream(folder) << "not a folder";
                                  },
                                  false, false, 0, "", "",
                                  [](const fs::path&) {
                                      // The cause, not the system's "Not a directory".
                                      return "生成失败：" + folder_blocked_reason("C:/数学题");
                                  }},
                      // Gone since start-up, and the home folder now read-only.
                      SaveFailure{
                          "FolderGoneAndCannotBeMadeAgain",
                          [](const fs::path& home, const fs::path& folder, const fs::path&) {
                              fs::remove_all(folder);
                              if (::geteuid() == 0) {
                                  ASSERT_EQ(::chown(home.c_str(), kNobody, kNobody), 0);
                              }
                              fs::permissions(home, fs::perms(0555));
                          },
                          false, true, 0, "没有写入权限", "",
                          [](const fs::path&) {
                              return std::string("生成失败：无法创建输出文件夹 C:/数学题：");
                          }},
                      SaveFailure{"ReadOnlyFolderWithAnEarlierWorkbook",
                                  [](const fs::path&, const fs::path& folder,
                                     const fs::path& workbook) {
                                      if (::geteuid() == 0) {
                                          ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
                                          // The user's own workbook, in a folder closed to writing.
                                          ASSERT_EQ(::chown(workbook.c_str(), kNobody, kNobody), 0);
                                      }
                                      fs::permissions(folder, fs::perms(0555));
                                  },
                                  // The new workbook cannot be written aside: nothing moves.
                                  true, true, 0, "没有写入权限", "生成失败：无法保存 "},
                      SaveFailure{"FolderAtTheWorkbookPath",
                                  [](const fs::path&, const fs::path&, const fs::path& workbook) {
                                      fs::create_directory(workbook);
                                      std::ofstream(workbook / "keep.txt") << "x";
                                  },
                                  false, false, 0, "文件夹", "",
                                  [](const fs::path&) {
                                      return "生成失败：" +
                                             foreign_file_reason("10以内加法100题.xlsx", "文件夹");
                                  }},
                      // Office suites do not replace a read-only file; nor do we.
                      SaveFailure{"ReadOnlyWorkbook",
                                  [](const fs::path&, const fs::path&, const fs::path& workbook) {
                                      fs::permissions(workbook, fs::perms(0444));
                                  },
                                  true, false, 0, "只读", "",
                                  [](const fs::path&) {
                                      return "生成失败：" +
                                             read_only_file_reason("10以内加法100题.xlsx");
                                  }},
                      // The temporary file is made and written part-way when the write fails,
                      // as on a full disk.
                      SaveFailure{"WriteFailsPartWayOverAnEarlierWorkbook",
                                  [](const fs::path&, const fs::path&, const fs::path&) {}, true,
                                  false, 2048, "文件太大"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo::testing
