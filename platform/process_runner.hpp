#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovimo {

struct RunOptions {
    // The longest the program may run before its whole process group is stopped.
    std::chrono::milliseconds timeout = std::chrono::seconds(120);
    // The program's complete environment ("NAME=value"); unset: this process's.
    std::optional<std::vector<std::string>> environment;
    // Output beyond this is read and dropped, so the program never blocks on it.
    std::size_t max_output = 64 * 1024;
    // After the program has ended, how long helpers it started may keep its
    // output open before the group is stopped.
    std::chrono::milliseconds straggler_grace = std::chrono::seconds(2);
    // Between asking the group to stop (TERM) and killing what is left (KILL).
    std::chrono::milliseconds term_grace = std::chrono::seconds(2);
    // When this descriptor becomes readable the group is stopped as at the
    // deadline, and the run counts as cancelled. -1: none.
    int cancel_fd = -1;
    // Holds the program's process group while any of it may run, 0 before and
    // after, for a signal handler that has to end the group in a hurry.
    std::atomic<int>* running_group = nullptr;
};

struct RunResult {
    int spawn_error = 0;         // errno when the program could not be started
    bool timed_out = false;      // it was still running at the deadline
    bool cancelled = false;      // stopped through cancel_fd
    bool group_stopped = false;  // the group was signalled: timed out, or helpers outlived it
    int exit_code = -1;          // when it ended by exit
    int signal = 0;              // when a signal ended it
    std::string output;          // standard output and error, interleaved, bounded

    bool started() const { return spawn_error == 0; }
    bool exited_with(int code) const { return started() && !timed_out && exit_code == code; }
};

// Runs a program from an argument list (no shell) with standard input from
// /dev/null, in a process group of its own, collecting its output. Returns only
// when no process of that group is left: a program that overruns the timeout,
// or helpers that outlive it, are stopped group-wide, politely first.
//
// The group dies with the caller: a small watcher at its head, which ends as
// the program ends and gives its exit status, kills the whole group when the
// calling thread goes away (the process killed, or the thread ended). The
// caller's thread therefore has to outlive the run, which it does: this
// function returns only when the group is gone.
RunResult run_process(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options = {});

// The first of `names` that is an executable file in one of the ':'-separated
// folders of `search_path`; empty entries are skipped, never taken for the
// working folder, and an empty search path is the system's default. Names are
// tried in order, each in every folder, so the first name wins over the first
// folder.
std::optional<std::filesystem::path> find_program(std::string_view search_path,
                                                  const std::vector<std::string>& names);

// The system's default search path for programs, for when PATH is unset or empty.
std::string default_search_path();

}  // namespace tovimo
