// The atomic file save, both ways of keeping the content aside: a new file
// replaces an earlier one whole, a failing save leaves the folder as it was,
// and a save ended by TERM, INT or HUP leaves nothing behind.
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovimo {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using Way = AtomicFile::Way;

struct WayCase {
    const char* name;
    Way way;
    bool unnamed;  // what the way comes to on this machine's file system (ext4 or tmpfs)
};
const WayCase kWays[] = {{"Unnamed", Way::kBest, true},
                         {"TemporaryName", Way::kTemporaryName, false}};
std::string way_name(const WayCase& c) { return c.name; }
void PrintTo(const WayCase& c, std::ostream* os) { *os << c.name; }

std::string file_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the folder's file system has unnamed files (O_TMPFILE); ext4 and
// tmpfs have, overlayfs only in recent kernels.
bool unnamed_files_in(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool write_content(const std::string& path, const std::string& text) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && written;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tovimo-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        target_ = folder_ / "10以内加法100题.xlsx";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void earlier_file() {
        std::ofstream(target_, std::ios::binary) << "earlier workbook";
        fs::permissions(target_, fs::perms(0600));
    }

    fs::path folder_;
    fs::path target_;
};

// ---------------------------------------------------------------- saves

class AtomicWayTest : public AtomicFileTest, public ::testing::WithParamInterface<WayCase> {};
INSTANTIATE_TEST_SUITE_P(Ways, AtomicWayTest, ::testing::ValuesIn(kWays),
                         [](const auto& info) { return way_name(info.param); });

struct SaveCase {
    WayCase way;
    mode_t earlier;  // the mode of a file of that name standing there first; 0 for none
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.way.name << (c.earlier != 0 ? " over an earlier file" : " new name");
}

class AtomicSaveTest : public AtomicFileTest, public ::testing::WithParamInterface<SaveCase> {};

// A new name gets the mode of any new file; an earlier file's mode stays with
// its name, so a private workbook stays private.
TEST_P(AtomicSaveTest, PutsTheWholeContentInPlaceWithTheModeItsNameHad) {
    const SaveCase& c = GetParam();
    if (c.way.unnamed && !unnamed_files_in(folder_)) GTEST_SKIP() << "no unnamed files here";
    if (c.earlier != 0) {
        earlier_file();
        fs::permissions(target_, fs::perms(c.earlier));
    }
    const mode_t old_mask = ::umask(022);

    AtomicFile file(c.way.way);
    ASSERT_TRUE(file.begin(target_.string()).ok());
    EXPECT_EQ(file.unnamed(), c.way.unnamed);
    ASSERT_TRUE(write_content(file.content_path(), "new workbook"));
    const Status committed = file.commit();
    ::umask(old_mask);

    ASSERT_TRUE(committed.ok()) << committed.message();
    EXPECT_EQ(file_text(target_), "new workbook");
    EXPECT_THAT(entries(), ElementsAre(target_.filename().string())) << "no temporary file";
    EXPECT_EQ(fs::status(target_).permissions(), fs::perms(c.earlier != 0 ? c.earlier : 0644));
    // The signal handlers of the temporary way are gone again.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AtomicSaveTest,
                         ::testing::Values(SaveCase{kWays[0], 0}, SaveCase{kWays[0], 0600},
                                           SaveCase{kWays[0], 0640}, SaveCase{kWays[1], 0},
                                           SaveCase{kWays[1], 0600}, SaveCase{kWays[1], 0640}),
                         [](const auto& info) {
                             if (info.param.earlier == 0)
                                 return way_name(info.param.way) + "_NewName";
                             char mode[16];
                             std::snprintf(mode, sizeof mode, "%04o",
                                           static_cast<unsigned>(info.param.earlier));
                             return way_name(info.param.way) + "_OverAnEarlierFile" + mode;
                         });

// Under any umask the content can be written, and the new file's mode follows
// the umask.
class UmaskSaveTest : public AtomicFileTest,
                      public ::testing::WithParamInterface<std::tuple<WayCase, mode_t>> {};

TEST_P(UmaskSaveTest, SavesAndTheModeFollowsTheUmask) {
    const auto& [way, mask] = GetParam();
    if (way.unnamed && !unnamed_files_in(folder_)) GTEST_SKIP() << "no unnamed files here";
    const mode_t old_mask = ::umask(mask);
    Status status = Status::failure("not begun");
    bool written = false;
    {
        AtomicFile file(way.way);
        status = file.begin(target_.string());
        if (status.ok()) {
            written = write_content(file.content_path(), "new workbook");
            status = file.commit();
        }
    }
    ::umask(old_mask);
    ASSERT_TRUE(written) << "the writer could not open the content";
    ASSERT_TRUE(status.ok()) << status.message();
    EXPECT_EQ(file_text(target_), "new workbook");
    EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0666 & ~mask));
}

INSTANTIATE_TEST_SUITE_P(Table, UmaskSaveTest,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::Values(mode_t{0222}, mode_t{0277})),
                         [](const auto& info) {
                             char mode[16];
                             std::snprintf(mode, sizeof mode, "%04o",
                                           static_cast<unsigned>(std::get<1>(info.param)));
                             return way_name(std::get<0>(info.param)) + "_Umask" + mode;
                         });

// A file without write permission for its owner is not replaced.
TEST_P(AtomicWayTest, AReadOnlyFileIsNotReplaced) {
    earlier_file();
    fs::permissions(target_, fs::perms(0444));
    AtomicFile file(GetParam().way);
    const Status status = file.begin(target_.string());
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.message(), "文件是只读的，没有替换它");
    EXPECT_EQ(file_text(target_), "earlier workbook");
    EXPECT_THAT(entries(), ElementsAre(target_.filename().string()));
}

// Whether the file can be replaced is the caller's access, not its owner's
// write bit: another user's 0644 file is not replaced, its own 0644 file is,
// a read-only one of its own is not. The caller is an unprivileged user.
TEST_F(AtomicFileTest, ReplacingAsksForTheCallersAccess) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    constexpr uid_t kNobody = 65534;
    fs::permissions(folder_, fs::perms::all);
    struct Row {
        const char* name;
        uid_t owner;
        mode_t mode;
        bool replaceable;
    };
    for (const Row& row : {Row{"AnotherUsers0644", 0, 0644, false},
                           Row{"Own0644", kNobody, 0644, true},
                           Row{"OwnReadOnly", kNobody, 0444, false},
                           Row{"AnotherUsersOpenToAll", 0, 0666, true}}) {
        const fs::path file = folder_ / (std::string(row.name) + ".xlsx");
        std::ofstream(file) << "earlier";
        ASSERT_EQ(::chown(file.c_str(), row.owner, row.owner), 0);
        ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
            const Status check = check_replaceable_file(file.string(), "C:/数学题/x.xlsx");
            AtomicFile save;
            const Status begun = save.begin(file.string());
            ::_exit(check.ok() == begun.ok() ? (check.ok() ? 0 : 1) : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.replaceable ? 0 : 1) << row.name;
        EXPECT_EQ(file_text(file), "earlier") << row.name;
    }
}

// Stale-file cleanup removes a file, and leaves a link or a folder at the name.
TEST_F(AtomicFileTest, RemovingARegularFileLeavesLinksAndFoldersAlone) {
    earlier_file();
    ASSERT_TRUE(remove_regular_file(target_.string()).ok());
    EXPECT_FALSE(fs::exists(fs::symlink_status(target_)));
    ASSERT_TRUE(remove_regular_file(target_.string()).ok()) << "nothing there is no failure";

    const fs::path elsewhere = folder_ / "elsewhere.xlsx";
    std::ofstream(elsewhere) << "someone else's";
    fs::create_symlink(elsewhere, target_);
    ASSERT_TRUE(remove_regular_file(target_.string()).ok());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(target_)));
    EXPECT_EQ(file_text(elsewhere), "someone else's");

    fs::remove(target_);
    fs::create_directory(target_);
    ASSERT_TRUE(remove_regular_file(target_.string()).ok());
    EXPECT_TRUE(fs::is_directory(target_));
}

// ---------------------------------------------------------------- failures

struct FailureCase {
    const char* name;
    void (*obstruct)(const fs::path& folder, const fs::path& target);
    bool commits;         // the save gets as far as commit()
    const char* message;  // the whole message begins so
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

const FailureCase kFailures[] = {
    {"FolderGone", [](const fs::path& folder, const fs::path&) { fs::remove_all(folder); }, false,
     "无法写入文件夹：文件夹不存在"},
    {"FileAtTheFolderPath",
     [](const fs::path& folder, const fs::path&) {
         fs::remove_all(folder);
         std::ofstream(folder) << "not a folder";
     },
     false, "无法写入文件夹：有同名的文件挡住了文件夹"},
    {"FolderAtTheTarget",
     [](const fs::path&, const fs::path& target) {
         fs::create_directory(target);
         std::ofstream(target / "keep.txt") << "kept";
     },
     true, "无法替换为新文件：有同名的文件夹挡着"},
    // Dropped before commit, as when writing the content failed.
    {"NeverCommitted", [](const fs::path&, const fs::path&) {}, false, ""},
};

class AtomicFailureTest : public AtomicFileTest,
                          public ::testing::WithParamInterface<std::tuple<WayCase, FailureCase>> {};

TEST_P(AtomicFailureTest, SaysWhyAndLeavesTheFolderAsItWas) {
    const auto& [way, c] = GetParam();
    c.obstruct(folder_, target_);
    std::vector<std::string> before;
    if (fs::is_directory(folder_)) before = entries();

    {
        AtomicFile file(way.way);
        Status status = file.begin(target_.string());
        if (status.ok()) {
            ASSERT_TRUE(write_content(file.content_path(), "new workbook"));
            if (c.commits) status = file.commit();
        }
        if (*c.message != '\0') {
            EXPECT_FALSE(status.ok());
            EXPECT_THAT(status.message(), StartsWith(c.message));
        }
    }

    if (fs::is_directory(folder_)) {
        EXPECT_EQ(entries(), before);
    }
    if (fs::is_directory(target_)) {
        EXPECT_EQ(file_text(target_ / "keep.txt"), "kept");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AtomicFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::ValuesIn(kFailures)),
                         [](const auto& info) {
                             return way_name(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------- killed saves

struct KilledCase {
    WayCase way;
    int signal;
    const char* signal_name;
};
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.way.name << " " << c.signal_name; }

class KilledSaveTest : public AtomicFileTest, public ::testing::WithParamInterface<KilledCase> {};

// A child process is ended by the signal halfway through writing the content
// over an earlier file.
TEST_P(KilledSaveTest, LeavesOnlyTheEarlierFile) {
    const KilledCase& c = GetParam();
    if (c.way.unnamed && !unnamed_files_in(folder_)) GTEST_SKIP() << "no unnamed files here";
    earlier_file();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::alarm(30);  // never outlives the test, whatever goes wrong
        // A program with the default actions, however the test was started.
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);

        AtomicFile file(c.way.way);
        if (!file.begin(target_.string()).ok()) ::_exit(2);
        FILE* out = std::fopen(file.content_path().c_str(), "wb");
        if (out == nullptr || std::fputs("half a work", out) < 0 || std::fflush(out) != 0) {
            ::_exit(3);
        }
        if (::write(ready[1], "r", 1) != 1) ::_exit(4);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (started) {
        // Mid-save: the unnamed way shows nothing in the folder, the other its temporary file.
        const std::vector<std::string> during = entries();
        ASSERT_EQ(during.size(), c.way.unnamed ? 1u : 2u);
        if (!c.way.unnamed) {
            EXPECT_THAT(during[0], StartsWith("." + target_.filename().string()));
        }
    }
    ::kill(child, c.signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(started) << "child status " << status;

    // Ended by that very signal, as it would have been without the save.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << "status " << status;
    EXPECT_THAT(entries(), ElementsAre(target_.filename().string()));
    EXPECT_EQ(file_text(target_), "earlier workbook");
}

INSTANTIATE_TEST_SUITE_P(
    Table, KilledSaveTest,
    ::testing::Values(KilledCase{kWays[0], SIGTERM, "TERM"}, KilledCase{kWays[0], SIGINT, "INT"},
                      KilledCase{kWays[0], SIGHUP, "HUP"},
                      // Only an unnamed file survives KILL unseen.
                      KilledCase{kWays[0], SIGKILL, "KILL"}, KilledCase{kWays[1], SIGTERM, "TERM"},
                      KilledCase{kWays[1], SIGINT, "INT"}, KilledCase{kWays[1], SIGHUP, "HUP"}),
    [](const auto& info) { return way_name(info.param.way) + "_" + info.param.signal_name; });

// A process that handles TERM itself goes on after it, and so does its save.
TEST_F(AtomicFileTest, ASignalTheProgramHandlesItselfLeavesTheSaveAlone) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(30);
        static volatile sig_atomic_t received = 0;
        ::signal(SIGTERM, [](int) { received = 1; });
        AtomicFile file(Way::kTemporaryName);
        if (!file.begin(target_.string()).ok()) ::_exit(2);
        if (!write_content(file.content_path(), "new workbook")) ::_exit(3);
        ::raise(SIGTERM);
        if (received == 0) ::_exit(4);
        ::_exit(file.commit().ok() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(file_text(target_), "new workbook");
}

}  // namespace
}  // namespace tovimo
