#pragma once

// The command lines of the processes running on the machine, read from /proc.
// Other tests start and end processes all the time: one that ends while it
// is being read is simply not counted, never an error.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace tovimo::testing {

struct RunningProcess {
    pid_t pid;
    std::string cmdline;  // its arguments joined by spaces
};

// Empty when the process has gone (or has no command line, as a zombie).
inline std::string cmdline_of(const std::filesystem::path& process_folder) {
    std::string text;
    const int fd = ::open((process_folder / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;  // the end, or the process went meanwhile (ESRCH)
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

inline std::vector<RunningProcess> running_processes() {
    std::vector<RunningProcess> found;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc", ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string cmdline = cmdline_of(it->path());
        if (cmdline.empty()) continue;
        found.push_back({static_cast<pid_t>(std::stol(name)), std::move(cmdline)});
    }
    return found;
}

// "PID: command line" of each running process whose command line holds
// `needle`, this process left out.
inline std::vector<std::string> processes_with(const std::string& needle) {
    std::vector<std::string> found;
    for (const RunningProcess& process : running_processes()) {
        if (process.pid == ::getpid() || process.cmdline.find(needle) == std::string::npos)
            continue;
        found.push_back(std::to_string(process.pid) + ": " + process.cmdline);
    }
    return found;
}

}  // namespace tovimo::testing
