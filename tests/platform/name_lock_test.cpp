// Locks no one else can hold, and none held forever: the save's lock and the
// user's runtime folder it lives in, each case the audit tried as a row, with
// the outcome a teacher would expect.

#include "platform/name_lock.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "catalogue/catalogue.hpp"
#include "platform/runtime_folder.hpp"
#include "workbook_test_support.hpp"

namespace tovimo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uid_t kNobody = 65534;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A process of its own that runs `body` and then stays until it is killed.
class Holder {
  public:
    explicit Holder(const std::function<void()>& body) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            body();
            const char done = 1;
            (void)!::write(ready[1], &done, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        (void)!::read(ready[0], &done, 1);  // the body has run (or the child died)
        ::close(ready[0]);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder() { end(); }
    void stop() const { ::kill(pid_, SIGSTOP); }
    void end() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

// HOME, the runtime folder and the temporary folder all the test's own.
class LockTest : public TempHome {
  protected:
    void SetUp() override {
        TempHome::SetUp();
        runtime_ = home_ / "run";
        tmp_ = home_ / "tmp";
        fs::create_directory(runtime_);
        fs::create_directory(tmp_);
        fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(tmp_, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
        save("XDG_RUNTIME_DIR", runtime_.string());
        save("TMPDIR", tmp_.string());
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        TempHome::TearDown();
    }
    void save(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::string workbook() const { return (folder() / u8"10以内加法100题.xlsx").string(); }

    fs::path runtime_;
    fs::path tmp_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The save's lock: the audit's case and what hold() must do.
struct LockRow {
    const char* name;
    // Starts the other party (another user, another generator) against
    // `workbook`; it holds what it holds until the Holder ends.
    std::function<std::unique_ptr<Holder>(const std::string& workbook, const fs::path& folder)>
        other;
    bool held;  // whether hold() gets the lock (after the wait when not)
};

void PrintTo(const LockRow& row, std::ostream* os) { *os << row.name; }

class SaveLock : public LockTest, public ::testing::WithParamInterface<LockRow> {};

TEST_P(SaveLock, NoOtherUserHoldsItAndNoHolderForever) {
    const LockRow& row = GetParam();
    std::unique_ptr<Holder> other = row.other(workbook(), folder());
    NameLock lock(500ms);
    const auto start = Clock::now();
    const Status status = lock.hold(workbook());
    const auto took = Clock::now() - start;
    EXPECT_EQ(status.ok(), row.held) << status.message();
    if (!row.held) {
        EXPECT_EQ(status.message(), kNameLockBusy);
    }
    // It ends: "forever" is anything beyond the wait and a machine's worst moment.
    EXPECT_LT(took, 30s);
    // Nothing of the lock is left in the output folder, whoever holds it.
    EXPECT_TRUE(fs::is_empty(folder()));
    lock.release();
    other.reset();
    // Once the other party is gone, the next save goes through at once.
    EXPECT_TRUE(lock.hold(workbook()).ok());
}

INSTANTIATE_TEST_SUITE_P(
    Audit, SaveLock,
    ::testing::Values(LockRow{"AnotherUserFlocksTheOutputFolder",
                              [](const std::string&, const fs::path& folder) {
                                  return std::make_unique<Holder>([folder] {
                                      const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                                      ::flock(fd, LOCK_EX);
                                  });
                              },
                              true},
                      LockRow{"AGeneratorStoppedWithSigstop",
                              [](const std::string& workbook, const fs::path&) {
                                  auto holder = std::make_unique<Holder>([workbook] {
                                      static NameLock lock;
                                      (void)lock.hold(workbook);
                                  });
                                  holder->stop();
                                  return holder;
                              },
                              false},
                      // A generation from a terminal, without the session's
                      // runtime folder, holds the same lock as the window's.
                      LockRow{"AGeneratorWithoutARuntimeFolderStopped",
                              [](const std::string& workbook, const fs::path&) {
                                  auto holder = std::make_unique<Holder>([workbook] {
                                      ::unsetenv("XDG_RUNTIME_DIR");
                                      static NameLock lock;
                                      (void)lock.hold(workbook);
                                  });
                                  holder->stop();
                                  return holder;
                              },
                              false}),
    [](const ::testing::TestParamInfo<LockRow>& info) { return std::string(info.param.name); });

// Where the lock lives, whatever the session: the user's state folder, made
// 0700 and checked; a lock file 0600 in it and nothing elsewhere. Where no
// lock can be had, no generation saves, and t1 says why.
struct StateRow {
    const char* name;
    // Sets the environment and the folders up; returns the folder the lock
    // is in, or "" where none can be had.
    std::function<fs::path(const fs::path& home, std::optional<SmallDisk>& disk)> arrange;
};

void PrintTo(const StateRow& row, std::ostream* os) { *os << row.name; }

class StateFolder : public LockTest, public ::testing::WithParamInterface<StateRow> {};

TEST_P(StateFolder, HoldsTheLockOrNoSaveIsMade) {
    ::unsetenv("XDG_STATE_HOME");
    std::optional<SmallDisk> disk;  // unmounted before the home goes
    const fs::path expected = GetParam().arrange(home_, disk);
    if (HasFatalFailure() || IsSkipped()) return;
    NameLock lock;
    const Status held = lock.hold(workbook());
    if (expected.empty()) {
        ASSERT_FALSE(held.ok());
        EXPECT_THAT(held.message(), ::testing::StartsWith("无法给保存加锁（"));
        Generation generation;
        generation.run(catalogue::in10_jia, 1, false, 1);
        EXPECT_THAT(generation.t1.text, ::testing::StartsWith("生成失败：无法保存 "));
        EXPECT_THAT(generation.t1.text, ::testing::HasSubstr("：无法给保存加锁（~/"));
        EXPECT_TRUE(fs::is_empty(folder())) << "nothing saved unlocked";
        return;
    }
    ASSERT_TRUE(held.ok()) << held.message();
    std::string why;
    EXPECT_TRUE(private_folder(expected.string(), &why)) << why;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(expected)) {
        ++files;
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << entry.path();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    EXPECT_EQ(files, 1);
    EXPECT_TRUE(fs::is_empty(folder()));
    EXPECT_TRUE(fs::is_empty(runtime_)) << "nothing in the session's runtime folder";
    lock.release();
    EXPECT_TRUE(fs::is_empty(expected)) << "the lock file goes with the lock";
}

void skip_unless_root();
void skip_if_root() {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
}

INSTANTIATE_TEST_SUITE_P(
    Audit, StateFolder,
    ::testing::Values(
        StateRow{"UnderHome", [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path { return home / ".local/state/tovimo"; }},
        StateRow{"WithoutTheSessionsRuntimeFolder",
                 [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path {
                     ::unsetenv("XDG_RUNTIME_DIR");
                     return home / ".local/state/tovimo";
                 }},
        StateRow{"XdgStateHome",
                 [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path {
                     ::setenv("XDG_STATE_HOME", (home / "st").c_str(), 1);
                     return home / "st/tovimo";
                 }},
        StateRow{"AnotherUsersFolder",
                 [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path {
                     skip_unless_root();
                     fs::create_directories(home / ".local/state/tovimo");
                     EXPECT_EQ(::chown((home / ".local/state/tovimo").c_str(), kNobody, kNobody), 0);
                     return fs::path();
                 }},
        StateRow{"AFolderThatCannotBeWritten",
                 [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path {
                     skip_if_root();
                     fs::create_directories(home / ".local/state");
                     fs::permissions(home / ".local/state", fs::perms(0500));
                     return fs::path();
                 }},
        StateRow{"AFileAtTheStateHome",
                 [](const fs::path& home, std::optional<SmallDisk>&) -> fs::path {
                     std::ofstream(home / "st") << "a file";
                     ::setenv("XDG_STATE_HOME", (home / "st").c_str(), 1);
                     return fs::path();
                 }},
        StateRow{"NoInodesLeft",
                 [](const fs::path& home, std::optional<SmallDisk>& disk) -> fs::path {
                     skip_unless_root();
                     // The root and the program's folder take the only two.
                     disk.emplace(home / "st", "1m,nr_inodes=2");
                     if (!disk->made()) skip_unless_root();
                     if (!disk->made()) return fs::path();
                     ::setenv("XDG_STATE_HOME", (home / "st").c_str(), 1);
                     fs::create_directory(home / "st/tovimo");
                     fs::permissions(home / "st/tovimo", fs::perms::owner_all,
                                     fs::perm_options::replace);
                     return fs::path();
                 }}),
    [](const ::testing::TestParamInfo<StateRow>& info) { return std::string(info.param.name); });

// Saves of several processes take turns however their holds and releases
// (which remove the lock file) interleave: never two inside at once.
TEST_F(LockTest, ProcessesTakeTurns) {
    const fs::path inside = home_ / "inside";
    std::vector<pid_t> children;
    for (int child = 0; child < 4; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int overlaps = 0;
            for (int turn = 0; turn < 100; ++turn) {
                NameLock lock(60s);
                if (!lock.hold(workbook()).ok()) ::_exit(2);
                const int marker = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
                if (marker < 0) ++overlaps;
                ::close(marker);
                ::unlink(inside.c_str());
            }
            ::_exit(overlaps == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_TRUE(fs::is_empty(runtime_));
}

// Another generation of the same folder that ends in time is waited for.
TEST_F(LockTest, ASaveThatEndsInTimeIsWaitedFor) {
    auto holder = std::make_unique<Holder>([w = workbook()] {
        static NameLock lock;
        (void)lock.hold(w);
    });
    std::thread ender([&] {
        std::this_thread::sleep_for(300ms);
        holder->end();
    });
    NameLock lock(20s);
    EXPECT_TRUE(lock.hold(workbook()).ok());
    ender.join();
}

// The whole command against a stopped generator: after the wait, t1 says so
// in one line and the earlier workbook stays as it was.
TEST_F(LockTest, AGenerationWaitsTenSecondsAtMostAndChangesNothing) {
    Generation earlier;
    earlier.run(catalogue::in10_jia, 1, false, 7);
    const std::string before = read_file(workbook());
    Holder stopped([w = workbook()] {
        static NameLock lock;
        (void)lock.hold(w);
    });
    stopped.stop();

    Generation blocked;
    const auto start = Clock::now();
    blocked.run(catalogue::in10_jia, 1, false, 8);
    const auto took = Clock::now() - start;
    EXPECT_GE(took, kNameLockWait);
    EXPECT_LT(took, kNameLockWait + 30s);
    EXPECT_NE(blocked.t1.text.find(kNameLockBusy), std::string::npos) << blocked.t1.text;
    EXPECT_EQ(blocked.t1.text.find('\n'), std::string::npos) << blocked.t1.text;
    EXPECT_TRUE(blocked.state.readyfor_print.empty());
    EXPECT_EQ(read_file(workbook()), before);
}

// The runtime folder without XDG_RUNTIME_DIR, or with one that is not the
// user's alone: the audit's case and the folder used.
struct FolderRow {
    const char* name;
    bool runtime_set;  // XDG_RUNTIME_DIR points at run/
    std::function<void(const fs::path& run, const fs::path& shared)> arrange;
    const char* used;  // relative to HOME; "tmp/tovimo-UID" is the shared temporary folder's
};

void PrintTo(const FolderRow& row, std::ostream* os) { *os << row.name; }

class RuntimeFolder : public LockTest, public ::testing::WithParamInterface<FolderRow> {};

TEST_P(RuntimeFolder, IsTheUsersOwnAndChecked) {
    const FolderRow& row = GetParam();
    const fs::path own = tmp_ / ("tovimo-" + std::to_string(::geteuid()));
    if (!row.runtime_set) ::unsetenv("XDG_RUNTIME_DIR");
    row.arrange(runtime_, own);
    if (HasFatalFailure() || IsSkipped()) return;

    std::string used(row.used);
    if (const auto at = used.find("UID"); at != std::string::npos)
        used.replace(at, 3, std::to_string(::geteuid()));
    const std::string folder = user_runtime_folder();
    EXPECT_EQ(folder, (home_ / used).string());
    std::string why;
    EXPECT_TRUE(private_folder(folder, &why)) << why;
    // The save's lock lives there and works.
    NameLock lock;
    EXPECT_TRUE(lock.hold(workbook()).ok());
}

void skip_unless_root() {
    if (::geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
}

INSTANTIATE_TEST_SUITE_P(
    Audit, RuntimeFolder,
    ::testing::Values(
        FolderRow{"SessionRuntimeFolder", true, [](const fs::path&, const fs::path&) {}, "run"},
        FolderRow{"NoXdgRuntimeDirMakesAFolderOfTheUsersOwn", false,
                  [](const fs::path&, const fs::path&) {}, "tmp/tovimo-UID"},
        FolderRow{"XdgRuntimeDirOthersMayEnter", true,
                  [](const fs::path& run, const fs::path&) {
                      fs::permissions(run, fs::perms::owner_all | fs::perms::group_all |
                                               fs::perms::others_read | fs::perms::others_exec);
                  },
                  "tmp/tovimo-UID"},
        FolderRow{"OwnFolderLeftOpenByAnOldUmaskIsClosed", false,
                  [](const fs::path&, const fs::path& own) {
                      fs::create_directory(own);
                      fs::permissions(own, fs::perms::all);
                  },
                  "tmp/tovimo-UID"},
        FolderRow{"AnotherUsersFolderUnderTheSharedTemporaryFolder", false,
                  [](const fs::path&, const fs::path& own) {
                      skip_unless_root();
                      fs::create_directory(own);
                      ASSERT_EQ(::chown(own.c_str(), kNobody, kNobody), 0);
                      // Their empty lock inside it, as the audit left it.
                      ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
                      const int fd =
                          ::open((own / "tovimo.lock").c_str(), O_CREAT | O_WRONLY, 0644);
                      ::close(fd);
                      ASSERT_EQ(::chown((own / "tovimo.lock").c_str(), kNobody, kNobody), 0);
                  },
                  ".cache/tovimo"},
        FolderRow{"ALinkPlantedAtTheSharedName", false,
                  [](const fs::path& run, const fs::path& own) {
                      fs::create_directory_symlink(run, own);
                  },
                  ".cache/tovimo"},
        FolderRow{"AFileAtTheSharedName", false,
                  [](const fs::path&, const fs::path& own) {
                      const int fd = ::open(own.c_str(), O_CREAT | O_WRONLY, 0600);
                      ::close(fd);
                  },
                  ".cache/tovimo"}),
    [](const ::testing::TestParamInfo<FolderRow>& info) { return std::string(info.param.name); });

// The workbook's parts go to the runtime folder only while it is in memory
// and they fit: a small file system of the test's own stands for the
// session's tmpfs.
struct MemoryRow {
    const char* name;
    bool session;        // XDG_RUNTIME_DIR is set
    bool in_memory;      // the runtime folder on a tmpfs of 4 MB
    std::size_t bytes;   // what the parts need
    bool used;           // whether the workbook's parts go there
};

void PrintTo(const MemoryRow& row, std::ostream* os) { *os << row.name; }

class MemoryRuntimeFolder : public LockTest, public ::testing::WithParamInterface<MemoryRow> {};

TEST_P(MemoryRuntimeFolder, HoldsTheWorkbooksPartsOnlyWhenTheyFit) {
    const MemoryRow& row = GetParam();
    std::optional<SmallDisk> memory;
    if (row.in_memory) {
        memory.emplace(home_ / "memory", "4m");
        if (!memory->made()) GTEST_SKIP() << "mounting a tmpfs needs root";
        const fs::path run = home_ / "memory" / "run";
        fs::create_directory(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    }
    if (!row.session) ::unsetenv("XDG_RUNTIME_DIR");

    EXPECT_EQ(memory_runtime_folder(row.bytes), row.used ? std::getenv("XDG_RUNTIME_DIR") : "");
    // Looking makes nothing, not even the lock's folder of its own.
    EXPECT_TRUE(fs::is_empty(tmp_));

    // The program's own parts folder, in memory or on disk, holds a part a
    // killed save left; the next save removes it.
    // (Three sheets' parts take some 200 KB.)
    const bool in_memory = !memory_runtime_folder(200 * 1024).empty();
    const fs::path parts = in_memory ? fs::path(std::getenv("XDG_RUNTIME_DIR")) / "tovimo-parts"
                                     : fs::path(user_state_folder()) / "parts";
    fs::create_directories(parts);
    fs::permissions(parts, fs::perms::owner_all, fs::perm_options::replace);
    std::ofstream(parts / "tmp.Ab12Cd") << "";

    // A workbook saved with its parts wherever they went reads back whole,
    // and nothing of it stays in the runtime folder, the parts folder or
    // beside the workbook.
    const ProblemType& type = catalogue::in100_lianjia;
    Generation generation;
    generation.run(type, 3, false, 7);
    const std::string stem = workbook_path_stem(type, 100);
    EXPECT_EQ(generation.t1.text, confirmation_line(stem));
    EXPECT_TRUE(fs::is_empty(parts)) << "the killed save's part is gone";
    std::error_code ec;
    EXPECT_EQ(fs::status(parts, ec).permissions() & fs::perms::all, fs::perms::owner_all);
    if (row.session) {
        for (const auto& entry : fs::directory_iterator(std::getenv("XDG_RUNTIME_DIR")))
            EXPECT_EQ(entry.path(), parts) << "nothing but the empty parts folder";
    }
    std::vector<fs::path> beside;
    for (const auto& entry : fs::directory_iterator(folder())) beside.push_back(entry.path());
    EXPECT_EQ(beside, std::vector<fs::path>{workbook_file(stem)});
}

INSTANTIATE_TEST_SUITE_P(
    Places, MemoryRuntimeFolder,
    ::testing::Values(MemoryRow{"NoSessionFolder", false, false, 1024, false},
                      MemoryRow{"OnDisk", true, false, 1024, false},
                      MemoryRow{"InMemoryWithRoom", true, true, 1024 * 1024, true},
                      MemoryRow{"InMemoryWithoutRoom", true, true, 8 * 1024 * 1024, false}),
    [](const ::testing::TestParamInfo<MemoryRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovimo::testing
