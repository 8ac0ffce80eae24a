/*
 * Runs real programs through run_process and checks what the RunResult says, then looks up names
 * with find_program in throwaway folders. Scripts that start long sleeps put a per-test marker
 * into the process name with exec -a, and processes_with uses that marker to show what is still
 * alive. Simple runs sit in a table and share one test body, which adds the check for leftovers
 * after each row's own check. Tests that interfere with a run first wait until its marked
 * processes exist, then kill the caller or signal the cancel descriptor, and finally require that
 * nothing marked remains.
 */
#include "platform/process_runner.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "running_processes.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace tovimo {
namespace {

using testing::processes_with;

// A marker unique to this test, to find the processes a script started.
std::string marker() {
    // The process id keeps parallel runs of this binary apart, and the test name keeps its tests
    // apart. GoogleTest has a current test only while one is running, so this must not be called
    // while the parameter table is being built; the rows therefore write "MARK" instead.
    return "tovimo-runner-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// One run and what it must give.
struct RunRow {
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // Must not be empty: the first entry is taken without a check, and "MARK" is replaced only in
    // the entries after it.
    std::vector<std::string> command;  // program, then arguments; "MARK" stands for marker()
    // Adjusts the options after the test body has set its short graces; an empty function leaves
    // those as they are.
    std::function<void(RunOptions&)> options;
    // Called without a test for emptiness, so a row has to supply one.
    std::function<void(const RunResult&)> check;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures, where
// it would otherwise dump the struct's bytes.
void PrintTo(const RunRow& row, std::ostream* os) { *os << row.name; }

class RunProcess : public ::testing::TestWithParam<RunRow> {};

TEST_P(RunProcess, GivesTheOutcomeAndLeavesNoProcessBehind) {
    const RunRow& row = GetParam();
    const std::string mark = marker();
    std::vector<std::string> arguments;
    for (auto it = row.command.begin() + 1; it != row.command.end(); ++it) {
        std::string a = *it;
        // Searches from the start again after each replacement, so it ends only because the marker
        // itself never contains "MARK"; a row or test with those capitals in its name would make
        // it loop forever.
        for (std::size_t at; (at = a.find("MARK")) != std::string::npos;) a.replace(at, 4, mark);
        arguments.push_back(a);
    }
    RunOptions options;
    options.timeout = 20s;
    options.straggler_grace = 300ms;
    options.term_grace = 300ms;
    // Runs last so that a row can override the values above, as the timeout rows do with 300ms and
    // 5s in place of 20s.
    if (row.options) row.options(options);

    const RunResult result = run_process(row.command.front(), arguments, options);

    row.check(result);
    // Checked after every row, whatever its outcome; it can only catch something in rows whose
    // script uses MARK.
    EXPECT_EQ(processes_with(mark), std::vector<std::string>{});
}

const char* const kBash = "/bin/bash";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunProcess,
    ::testing::Values(
        RunRow{"ExitCodeZero",
               {"/bin/true"},
               {},
               [](const RunResult& r) {
                   EXPECT_TRUE(r.exited_with(0));
                   // Nothing outlived the program, so there was no group to stop.
                   EXPECT_FALSE(r.group_stopped);
               }},
        RunRow{"ExitCodeThree",
               {kBash, "-c", "exit 3"},
               {},
               [](const RunResult& r) {
                   EXPECT_TRUE(r.exited_with(3));
                   EXPECT_EQ(r.signal, 0);
               }},
        RunRow{"EndedBySignal",
               {kBash, "-c", "kill -USR1 $$"},
               {},
               [](const RunResult& r) {
                   EXPECT_EQ(r.signal, SIGUSR1);
                   // A program ended by a signal has no exit code, and -1 keeps that apart from
                   // every real one (0 to 255).
                   EXPECT_EQ(r.exit_code, -1);
                   EXPECT_FALSE(r.timed_out);
               }},
        RunRow{"MissingProgram",
               {"/nonexistent/tovimo-no-such-program"},
               {},
               [](const RunResult& r) {
                   EXPECT_FALSE(r.started());
                   // A program that could not be started reports the errno value here, not an exit
                   // code such as the shell's 127.
                   EXPECT_EQ(r.spawn_error, ENOENT);
               }},
        RunRow{"OutputAndErrorsInterleaved",
               {kBash, "-c", "echo one; echo two >&2; echo three"},
               {},
               [](const RunResult& r) {
                   EXPECT_TRUE(r.exited_with(0));
                   // Both streams land in one string in the order they were written, so "two" from
                   // stderr stays between the two stdout lines.
                   EXPECT_EQ(r.output, "one\ntwo\nthree\n");
               }},
        RunRow{"OutputBeyondTheBoundIsDropped",
               {kBash, "-c", "head -c 1000000 /dev/zero | tr '\\0' x; exit 4"},
               [](RunOptions& o) { o.max_output = 1000; },
               [](const RunResult& r) {
                   // Bash reaches "exit 4" only once the pipeline has finished, so reading has to
                   // go on past the bound; 1,000,000 bytes are written, 1000 kept and 999,000
                   // dropped.
                   EXPECT_TRUE(r.exited_with(4)) << "a program that writes a lot is not blocked";
                   EXPECT_EQ(r.output, std::string(1000, 'x'));
               }},
        RunRow{"InputIsEmpty",
               {"/bin/cat"},
               {},
               [](const RunResult& r) {
                   // With no arguments cat copies its standard input until end of file, so a clean
                   // exit shows that it met the end at once and did not wait for a terminal until
                   // the timeout.
                   EXPECT_TRUE(r.exited_with(0));
                   EXPECT_EQ(r.output, "");
               }},
        RunRow{"EnvironmentAsGiven",
               {"/usr/bin/env"},
               [](RunOptions& o) { o.environment = std::vector<std::string>{"TOVIMO_A=1"}; },
               [](const RunResult& r) { EXPECT_EQ(r.output, "TOVIMO_A=1\n"); }},
        RunRow{"TimeoutStopsTheWholeGroup",
               {kBash, "-c", "(exec -a MARK-helper sleep 300) & exec -a MARK-main sleep 300"},
               [](RunOptions& o) { o.timeout = 300ms; },
               [](const RunResult& r) {
                   EXPECT_TRUE(r.timed_out);
                   EXPECT_TRUE(r.group_stopped);
                   // The last exec turns bash itself into the sleep, so this is the signal that
                   // ended the main program: TERM comes first, and sleep does not resist it.
                   EXPECT_EQ(r.signal, SIGTERM);
               }},
        RunRow{"TimeoutKillsHelpersThatIgnoreTerm",
               {kBash, "-c",
                "trap '' TERM; (exec -a MARK-helper sleep 300) & echo ready; "
                "exec -a MARK-main sleep 300"},
               // Time enough for bash to set its trap and say so, however busy
               // the machine is.
               [](RunOptions& o) { o.timeout = 5s; },
               [](const RunResult& r) {
                   EXPECT_TRUE(r.timed_out);
                   // An ignored signal stays ignored across fork and exec, so both sleeps inherit
                   // the trap and outlast TERM; only the KILL after the 300ms term grace ends
                   // them.
                   EXPECT_EQ(r.signal, SIGKILL);
                   EXPECT_EQ(r.output, "ready\n") << "output before the timeout is kept";
               }},
        RunRow{"HelperHoldingTheOutputIsStopped",
               {kBash, "-c", "(exec -a MARK-helper sleep 300) & exit 0"},
               {},
               [](const RunResult& r) {
                   // The helper inherits the output and keeps it open after bash has gone, so
                   // waiting for end of file alone would last 300 seconds. The exit code is still
                   // the one bash gave.
                   EXPECT_TRUE(r.exited_with(0));
                   EXPECT_TRUE(r.group_stopped);
               }},
        RunRow{"HelperWithoutOutputIsStopped",
               {kBash, "-c", "(exec -a MARK-helper sleep 300 >/dev/null 2>&1) & exit 0"},
               {},
               [](const RunResult& r) {
                   EXPECT_TRUE(r.exited_with(0));
                   // This helper holds no output, so end of file arrives although it is still
                   // alive; the group has to be examined apart from the output.
                   EXPECT_TRUE(r.group_stopped);
               }}),
    [](const ::testing::TestParamInfo<RunRow>& info) { return std::string(info.param.name); });

TEST(RunProcess, ProgramThatIsNotExecutableDoesNotStart) {
    const fs::path folder = fs::temp_directory_path() / marker();
    fs::create_directories(folder);
    const fs::path script = folder / "script";
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    // Replaces the whole mode, leaving no execute bit for anyone, so that starting the file fails
    // even for root.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write);

    const RunResult result = run_process(script, {});

    EXPECT_EQ(result.spawn_error, EACCES);
    fs::remove_all(folder);
}

// Waits until `count` processes carry the marker; false after a minute, far
// beyond what starting two processes takes on a machine under load.
bool wait_for_processes(const std::string& mark, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (processes_with(mark).size() < count) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Polls because killed processes take a moment to disappear; false means some were still there
// after a minute.
bool wait_until_gone(const std::string& mark) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!processes_with(mark).empty()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A caller killed outright (no handler runs) takes the whole group with it,
// whichever of its threads started the run.
class GroupDiesWithCaller : public ::testing::TestWithParam<bool> {};

TEST_P(GroupDiesWithCaller, EvenItsHelpers) {
    const bool on_worker_thread = GetParam();
    // Built before the fork, since marker() contains the process id and the child would compute a
    // different one.
    const std::string mark = marker() + (on_worker_thread ? "-worker" : "-main");
    const pid_t caller = ::fork();
    ASSERT_GE(caller, 0);
    if (caller == 0) {
        auto run = [&] {
            // The sleeps last 300 seconds, longer than the two one-minute waits in the parent
            // together, so a process that vanishes was ended and did not simply finish.
            RunOptions options;
            options.timeout = 60s;
            run_process(kBash,
                        {"-c", "(exec -a " + mark + "-helper sleep 300) & exec -a " + mark +
                                   "-main sleep 300"},
                        options);
        };
        if (on_worker_thread) {
            // The join keeps the child's main thread alive while the worker is inside the run.
            std::thread(run).join();
        } else {
            run();
        }
        ::_exit(0);
    }
    ASSERT_TRUE(wait_for_processes(mark, 2)) << "the program and its helper never started";

    ::kill(caller, SIGKILL);
    // Reaping the caller makes sure it is dead before the wait for its group begins.
    int status = 0;
    ::waitpid(caller, &status, 0);

    EXPECT_TRUE(wait_until_gone(mark)) << ::testing::PrintToString(processes_with(mark));
    // Finds something only when the check above has failed; it keeps stray sleeps from outliving
    // the test. Each entry starts with a process id, which stoi reads.
    for (const auto& left : processes_with(mark)) {
        ::kill(std::stoi(left), SIGKILL);
    }
}

INSTANTIATE_TEST_SUITE_P(StartedBy, GroupDiesWithCaller, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WorkerThread" : "MainThread");
                         });

// Another thread can end a run at once; while it runs its group is known.
TEST(RunProcess, CancelStopsTheWholeGroupAtOnce) {
    const std::string mark = marker();
    // Starts at zero and so unreadable; the write of an 8-byte count makes it readable, which is
    // the cancel signal.
    const int cancel = ::eventfd(0, EFD_CLOEXEC);
    ASSERT_GE(cancel, 0);
    std::atomic<int> group{0};
    // This and cancelled_at are plain variables written by the canceller; the main thread may read
    // them only after the join.
    pid_t seen_group = 0;
    std::chrono::steady_clock::time_point cancelled_at{};
    std::thread canceller([&] {
        wait_for_processes(mark, 2);
        seen_group = group.load();
        // A group's id is the process id of its leader, so the published number must name a
        // process that leads its own group; -1 makes the later check fail. It has to be read
        // before the cancel, because the run resets it to 0 when it ends.
        if (seen_group > 0 && ::getpgid(seen_group) != seen_group) seen_group = -1;
        const std::uint64_t one = 1;
        cancelled_at = std::chrono::steady_clock::now();
        ASSERT_EQ(::write(cancel, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    });
    RunOptions options;
    options.timeout = 60s;
    options.term_grace = 300ms;
    options.cancel_fd = cancel;
    options.running_group = &group;

    const RunResult result =
        run_process(kBash,
                    {"-c", "trap '' TERM; (exec -a " + mark + "-helper sleep 300) & exec -a " +
                               mark + "-main sleep 300"},
                    options);

    // Comes before the close, as the thread still writes to that descriptor.
    canceller.join();
    ::close(cancel);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(result.group_stopped);
    EXPECT_GT(seen_group, 0) << "the running group is the watcher's own";
    EXPECT_EQ(group.load(), 0);
    // At once: the term grace and the KILL, not the 60 s limit nor the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 10s);
    EXPECT_EQ(processes_with(mark), std::vector<std::string>{});
}

class FindProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / marker();
        // Clears what an earlier run with the same process id may have left.
        fs::remove_all(root_);
        for (const char* folder : {"a", "b"}) fs::create_directories(root_ / folder);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes a small script under root_, whose subfolder must already exist, and closes it before
    // setting its mode.
    fs::path make(const std::string& relative, bool executable) {
        const fs::path file = root_ / relative;
        std::ofstream(file) << "#!/bin/sh\n";
        fs::permissions(file, executable ? fs::perms::owner_all
                                         : fs::perms::owner_read | fs::perms::owner_write);
        return file;
    }
    // Joins folders under root_ into a search path: {"a", "b"} gives "<root>/a:<root>/b", with no
    // colon before the first.
    std::string path_of(std::initializer_list<const char*> folders) const {
        std::string path;
        for (const char* f : folders) path += (path.empty() ? "" : ":") + (root_ / f).string();
        return path;
    }

    fs::path root_;
};

TEST_F(FindProgram, FirstNameWinsOverFirstFolder) {
    make("a/libreoffice", true);
    const fs::path soffice = make("b/soffice", true);

    // The folder order alone would favour a/libreoffice; the name listed first is sought in every
    // folder before the next name is tried.
    EXPECT_EQ(find_program(path_of({"a", "b"}), {"soffice", "libreoffice"}), soffice);
}

TEST_F(FindProgram, SkipsFilesThatAreNotProgramsAndFolders) {
    make("a/soffice", false);
    // Folders normally carry execute bits too, so a test of permissions alone would accept this
    // one.
    fs::create_directories(root_ / "a/libreoffice");
    const fs::path found = make("b/soffice", true);

    EXPECT_EQ(find_program(path_of({"a", "b"}), {"libreoffice", "soffice"}), found);
    EXPECT_EQ(find_program(path_of({"a"}), {"libreoffice", "soffice"}), std::nullopt);
}

// A search path that is empty, or has empty entries, never means the working
// folder: a program lying there is not run.
TEST_F(FindProgram, NeverLooksInTheWorkingFolder) {
    make("a/sh", true);
    make("a/tovimo-stand-in", true);
    // The working folder belongs to the whole process, so it is restored before the first
    // assertion, which could leave the test early, and before TearDown deletes the folder.
    const fs::path before = fs::current_path();
    fs::current_path(root_ / "a");

    const auto from_default = find_program("", {"sh"});
    const auto from_empty_entries = find_program("::", {"tovimo-stand-in"});
    // Folder b holds no such program, so a hit could only come from the empty entry before the
    // colon.
    const auto with_empty_entry = find_program(":" + (root_ / "b").string(), {"tovimo-stand-in"});

    fs::current_path(before);
    // Has to stop the test on failure, because the next lines dereference the result.
    ASSERT_TRUE(from_default.has_value());
    EXPECT_TRUE(from_default->is_absolute()) << *from_default;
    // Both sides are resolved through symbolic links, so the same file reached by two paths would
    // still be recognised.
    EXPECT_NE(fs::canonical(*from_default), fs::canonical(root_ / "a/sh"));
    EXPECT_EQ(from_empty_entries, std::nullopt);
    EXPECT_EQ(with_empty_entry, std::nullopt);
}

}  // namespace
}  // namespace tovimo
