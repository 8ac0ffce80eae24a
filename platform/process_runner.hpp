#pragma once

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
};

struct RunResult {
    int spawn_error = 0;         // errno when the program could not be started
    bool timed_out = false;      // it was still running at the deadline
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
RunResult run_process(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const RunOptions& options = {});

// The first of `names` that is an executable file in one of the ':'-separated
// folders of `search_path` (an empty entry is the working folder). Names are
// tried in order, each in every folder, so the first name wins over the first
// folder.
std::optional<std::filesystem::path> find_program(std::string_view search_path,
                                                  const std::vector<std::string>& names);

}  // namespace tovimo
