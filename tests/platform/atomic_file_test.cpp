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

struct SaveCase {
    WayCase way;
    bool earlier;  // a file of that name stands there first
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.way.name << (c.earlier ? " over an earlier file" : " new name");
}

class AtomicSaveTest : public AtomicFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(AtomicSaveTest, PutsTheWholeContentInPlaceWithTheModeOfANewFile) {
    const SaveCase& c = GetParam();
    if (c.way.unnamed && !unnamed_files_in(folder_)) GTEST_SKIP() << "no unnamed files here";
    if (c.earlier) earlier_file();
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
    EXPECT_EQ(fs::status(target_).permissions(), fs::perms(0644));
    // The signal handlers of the temporary way are gone again.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction action {};
        ASSERT_EQ(::sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AtomicSaveTest,
                         ::testing::Values(SaveCase{kWays[0], false}, SaveCase{kWays[0], true},
                                           SaveCase{kWays[1], false}, SaveCase{kWays[1], true}),
                         [](const auto& info) {
                             return way_name(info.param.way) +
                                    (info.param.earlier ? "_OverAnEarlierFile" : "_NewName");
                         });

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
     "无法在文件夹中创建临时文件：No such file or directory"},
    {"FileAtTheFolderPath",
     [](const fs::path& folder, const fs::path&) {
         fs::remove_all(folder);
         std::ofstream(folder) << "not a folder";
     },
     false, "无法在文件夹中创建临时文件：Not a directory"},
    {"FolderAtTheTarget",
     [](const fs::path&, const fs::path& target) {
         fs::create_directory(target);
         std::ofstream(target / "keep.txt") << "kept";
     },
     true, "无法替换为新文件：Is a directory"},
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
