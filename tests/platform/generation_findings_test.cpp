// What an adversarial audit of a generation's files found, each as a row:
// the audit's case, and the sound outcome.
#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/folder_messages.hpp"
#include "workbook_test_support.hpp"
#include "worksheet/generation_files.hpp"

namespace tovimo::testing {
namespace {

constexpr unsigned kSeed = 11u;
constexpr uid_t kNobody = 65534;
const ProblemType& kType = catalogue::in10_jia;
const std::string kWorkbookName = "10以内加法100题.xlsx";
const std::string kKeyName = "10以内加法100题答案.xlsx";

struct Paths {
    fs::path home, folder, workbook, key;
};

struct FindingRow {
    const char* name;
    // The audit's case, set up over an earlier workbook and key (mode 0644).
    void (*arrange)(const Paths&);
    bool key_ticked;
    // The sound outcome.
    Generated generated;
    std::string (*t1)();  // the status box, exactly
    bool unchanged;       // every file as it was, byte for byte and mode for mode
    void (*check)(const Paths&) = nullptr;
};
void PrintTo(const FindingRow& row, std::ostream* os) { *os << row.name; }

std::string saved_pair() {
    return confirmation_line(workbook_path_stem(kType, 100)) + "\n已生成答案 " +
           answer_key_path_stem(kType, 100);
}
std::string saved_alone() { return confirmation_line(workbook_path_stem(kType, 100)); }
// The same with the earlier files kept: joined to the key's line, where the
// kept folder's own name has no room; as a line of its own, with its name.
std::string kept_pair() { return saved_pair() + "，上次的文件已移到 C:/数学题/以前"; }
std::string kept_alone() { return saved_alone() + "\n上次的文件已移到 C:/数学题/以前/<kept>"; }

// Every entry of the home folder with its bytes (or kind) and mode.
std::map<fs::path, std::string> state_of(const fs::path& home) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::string what = std::to_string(info.st_mode) + " ";
        if (S_ISREG(info.st_mode)) what += file_bytes(entry.path());
        files[entry.path()] = what;
    }
    return files;
}

unsigned mode_of(const fs::path& file) {
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info.st_mode & 07777;
}

class FindingTest : public TempHome, public ::testing::WithParamInterface<FindingRow> {};

TEST_P(FindingTest, TheSoundOutcome) {
    const FindingRow& row = GetParam();
    const Paths paths{home_, folder(), workbook_file(workbook_path_stem(kType, 100)),
                      workbook_file(answer_key_path_stem(kType, 100))};
    Generation earlier;
    earlier.state.var_daan.set(1);
    earlier.run(kType, 1, false, kSeed);
    ASSERT_EQ(earlier.t1.text, saved_pair());
    fs::permissions(paths.workbook, fs::perms(0644));
    fs::permissions(paths.key, fs::perms(0644));
    row.arrange(paths);
    const auto before = state_of(home_);

    // The generation runs in a child process: as nobody where the test runs
    // as root (whom no mode stops), and so that nothing can hang the test.
    if (::geteuid() == 0) prepare_nobody();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        ::alarm(60);
        if (::geteuid() == 0) {
            int failed = ::chown(home_.c_str(), kNobody, kNobody);
            for (const auto& entry : fs::recursive_directory_iterator(home_))
                failed |= ::lchown(entry.path().c_str(), kNobody, kNobody);
            if (failed != 0) ::_exit(5);
            if (!become_nobody()) ::_exit(3);
        }
        Generation later;
        later.state.var_daan.set(row.key_ticked ? 1 : 0);
        SeededRandom random(kSeed + 1);
        GenerateContext context{later.state, later.t1, later.t2, later.spreadsheet, random};
        const Generated generated = generate_workbook(kType, context);
        const std::string report = std::to_string(static_cast<int>(generated)) + later.t1.text;
        if (::write(pipe_fds[1], report.data(), report.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string report;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    ASSERT_FALSE(report.empty());
    if (::geteuid() == 0) {
        int failed = ::chown(home_.c_str(), 0, 0);
        for (const auto& entry : fs::recursive_directory_iterator(home_))
            failed |= ::lchown(entry.path().c_str(), 0, 0);
        EXPECT_EQ(failed, 0);
    }

    EXPECT_EQ(report.substr(0, 1), std::to_string(static_cast<int>(row.generated)));
    const std::string t1 = report.substr(1);
    std::string expected = row.t1();
    const std::vector<fs::path> kept = kept_generations(paths.folder);
    if (const std::size_t at = expected.find("<kept>"); at != std::string::npos && !kept.empty())
        expected.replace(at, 6, kept.back().filename().string());
    EXPECT_EQ(t1, expected);
    // What was replaced is kept, once; what failed kept nothing.
    EXPECT_EQ(kept.size(), row.generated == Generated::kWorkbook ? 1u : 0u);
    for (const std::string& line : lines_of(t1)) {
        EXPECT_LE(display_columns(line), kStatusColumns) << line;
    }
    if (row.unchanged) {
        EXPECT_EQ(state_of(home_), before);
    }
    if (row.check != nullptr) row.check(paths);
}

void read_only(const fs::path& file) { fs::permissions(file, fs::perms(0444)); }

const FindingRow kFindings[] = {
    // A private pair came out 0644: the replaced files keep their modes.
    {"PrivatePairStaysPrivate",
     [](const Paths& p) {
         fs::permissions(p.workbook, fs::perms(0600));
         fs::permissions(p.key, fs::perms(0600));
     },
     true, Generated::kWorkbook, kept_pair, false,
     [](const Paths& p) {
         EXPECT_EQ(mode_of(p.workbook), 0600u);
         EXPECT_EQ(mode_of(p.key), 0600u);
         // The earlier pair, kept, stays private too.
         const std::vector<fs::path> kept = kept_generations(p.folder);
         ASSERT_EQ(kept.size(), 1u);
         EXPECT_EQ(mode_of(kept[0] / kWorkbookName), 0600u);
         EXPECT_EQ(mode_of(kept[0] / kKeyName), 0600u);
     }},
    // A key written new beside a private workbook came out 0644: it takes the workbook's mode.
    {"NewKeyBesideAPrivateWorkbook",
     [](const Paths& p) {
         fs::permissions(p.workbook, fs::perms(0600));
         fs::remove(p.key);
     },
     true, Generated::kWorkbook, kept_pair, false,
     [](const Paths& p) {
         EXPECT_EQ(mode_of(p.workbook), 0600u);
         EXPECT_EQ(mode_of(p.key), 0600u);
     }},
    {"NewKeyBesideAGroupReadableWorkbook",
     [](const Paths& p) {
         fs::permissions(p.workbook, fs::perms(0640));
         fs::remove(p.key);
     },
     true, Generated::kWorkbook, kept_pair, false,
     [](const Paths& p) { EXPECT_EQ(mode_of(p.key), 0640u); }},
    {"GroupReadableKeyStaysSo", [](const Paths& p) { fs::permissions(p.key, fs::perms(0640)); },
     true, Generated::kWorkbook, kept_pair, false,
     [](const Paths& p) { EXPECT_EQ(mode_of(p.key), 0640u); }},
    // A read-only key was replaced (or removed): it is neither, and nothing changes.
    {"ReadOnlyKeyWithTheKeyTicked", [](const Paths& p) { read_only(p.key); }, true,
     Generated::kNothing, [] { return "生成失败：" + read_only_file_reason(kKeyName); }, true},
    {"ReadOnlyKeyWithTheKeyUnticked", [](const Paths& p) { read_only(p.key); }, false,
     Generated::kNothing, [] { return "生成失败：" + read_only_file_reason(kKeyName); }, true},
    {"ReadOnlyWorkbook", [](const Paths& p) { read_only(p.workbook); }, true, Generated::kNothing,
     [] { return "生成失败：" + read_only_file_reason(kWorkbookName); }, true},
    // A link, folder or FIFO at one of the names is not the program's: nothing changes.
    {"LinkAtTheKeysName",
     [](const Paths& p) {
         fs::remove(p.key);
         std::ofstream(p.home / "mine.xlsx") << "the teacher's own";
         fs::create_symlink(p.home / "mine.xlsx", p.key);
     },
     true, Generated::kNothing, [] { return "生成失败：" + foreign_file_reason(kKeyName, "链接"); },
     true},
    {"LinkAtTheWorkbooksName",
     [](const Paths& p) {
         fs::remove(p.workbook);
         fs::create_symlink(p.home / "nowhere.xlsx", p.workbook);
     },
     false, Generated::kNothing,
     [] { return "生成失败：" + foreign_file_reason(kWorkbookName, "链接"); }, true},
    {"FolderAtTheKeysNameUnticked",
     [](const Paths& p) {
         fs::remove(p.key);
         fs::create_directory(p.key);
     },
     false, Generated::kNothing,
     [] { return "生成失败：" + foreign_file_reason(kKeyName, "文件夹"); }, true},
    {"FifoAtTheKeysName",
     [](const Paths& p) {
         fs::remove(p.key);
         ASSERT_EQ(::mkfifo(p.key.c_str(), 0644), 0);
     },
     true, Generated::kNothing,
     [] { return "生成失败：" + foreign_file_reason(kKeyName, "特殊文件"); }, true},
    {"FifoAtTheWorkbooksName",
     [](const Paths& p) {
         fs::remove(p.workbook);
         ASSERT_EQ(::mkfifo(p.workbook.c_str(), 0644), 0);
     },
     false, Generated::kNothing,
     [] { return "生成失败：" + foreign_file_reason(kWorkbookName, "特殊文件"); }, true},
    // A folder that cannot be listed (0333) cannot be synced once the
    // workbook is in place: that was said as a failure, exit 1, old key gone.
    {"FolderThatCannotBeListed", [](const Paths& p) { fs::permissions(p.folder, fs::perms(0333)); },
     true, Generated::kWorkbook, kept_pair, false,
     [](const Paths& p) {
         fs::permissions(p.folder, fs::perms(0755));
         std::vector<std::string> names;
         for (const auto& entry : fs::directory_iterator(p.folder))
             names.push_back(entry.path().filename().string());
         EXPECT_THAT(names, ::testing::UnorderedElementsAre(kWorkbookName, kKeyName, "以前"));
     }},
    // An old key that could not be removed was said where there was none.
    {"NoOldKeyNothingSaidOfOne", [](const Paths& p) { fs::remove(p.key); }, false,
     Generated::kWorkbook, kept_alone, false, nullptr},
    // A dangling link where the output folder should be was called a file.
    {"DanglingLinkAtTheFolder",
     [](const Paths& p) {
         fs::remove_all(p.folder);
         fs::create_symlink(p.home / "gone", p.folder);
     },
     true, Generated::kNothing,
     [] { return "生成失败：" + folder_blocked_reason("C:/数学题", true); }, true},
};

INSTANTIATE_TEST_SUITE_P(Audit, FindingTest, ::testing::ValuesIn(kFindings),
                         [](const auto& info) { return std::string(info.param.name); });

// A home folder whose name holds a line break: the status box names files as
// "C:/数学题/...", so no line of it is split.
TEST(NewlineInThePath, NeverSplitsAStatusLine) {
    std::string pattern = (fs::temp_directory_path() / "tovimo-home\nXXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path home = pattern;
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_TRUE(ensure_output_folder().ok());
    const fs::path workbook = workbook_file(workbook_path_stem(kType, 100));
    fs::create_directory(workbook);

    Generation generation;
    generation.run(kType, 1, false, kSeed);
    EXPECT_EQ(generation.t1.text, "生成失败：" + foreign_file_reason(kWorkbookName, "文件夹"));
    fs::remove_all(home / fs::path(u8"数学题"));
    std::ofstream(home / fs::path(u8"数学题")) << "a file";
    generation.run(kType, 1, false, kSeed);
    EXPECT_EQ(generation.t1.text, "生成失败：" + folder_blocked_reason("C:/数学题"));

    ::setenv("HOME", old_home.c_str(), 1);
    fs::remove_all(home);
}

// A home folder so deep that the workbook's path just fits and the key's
// does not: no key can stand there, so none was left to remove, and nothing
// is said of one; a key asked for is missing, and said so. Nor can an earlier
// workbook be kept under 以前 there: nothing changes, and that is said.
TEST(LongPath, NoOldKeyIsSaidToStayWhereNoneCanBe) {
    std::string base = (fs::temp_directory_path() / "tovimo-long-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const std::string tail = "/数学题/" + kWorkbookName;
    std::string home = base;
    while (home.size() + tail.size() < 4090 - 200) home += "/" + std::string(200, 'd');
    home += "/" + std::string(4090 - home.size() - tail.size() - 1, 'e');
    fs::create_directories(home);
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.c_str(), 1);
    // The lock's folder elsewhere: under such a home its path would not fit either.
    ::setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
    ASSERT_TRUE(ensure_output_folder().ok());

    Generation alone;
    alone.run(kType, 1, false, kSeed);
    EXPECT_EQ(alone.t1.text, saved_alone());
    const fs::path workbook = fs::path(home) / "数学题" / kWorkbookName;
    const std::string earlier_bytes = file_bytes(workbook);

    Generation kept_too_deep;
    kept_too_deep.run(kType, 1, false, kSeed + 1);
    EXPECT_EQ(kept_too_deep.t1.text,
              "生成失败：上次的文件没能移到 C:/数学题/以前：路径太长，所有文件都没有动，请再点一次");
    EXPECT_EQ(file_bytes(workbook), earlier_bytes);
    EXPECT_FALSE(fs::exists(fs::path(home) / "数学题" / "以前")) << "nothing of it left";

    // With no earlier workbook to keep, the key's own path is what does not fit.
    fs::remove(workbook);
    Generation with_key;
    with_key.state.var_daan.set(1);
    with_key.run(kType, 1, false, kSeed);
    const std::vector<std::string> lines = lines_of(with_key.t1.text);
    ASSERT_EQ(lines.size(), 2u) << with_key.t1.text;
    EXPECT_EQ(lines[0], saved_alone());
    EXPECT_TRUE(lines[1].starts_with("答案生成失败：无法保存 C:/数学题/" + kKeyName + "："))
        << lines[1];

    ::setenv("HOME", old_home.c_str(), 1);
    ::unsetenv("XDG_STATE_HOME");
    // rm walks the folders one at a time: the whole path of the deepest is
    // longer than the system takes, so remove_all would leave them.
    EXPECT_EQ(run_command("rm -rf " + shell_quoted(base)).exit_code, 0);
    EXPECT_FALSE(fs::exists(base));
}

}  // namespace
}  // namespace tovimo::testing
