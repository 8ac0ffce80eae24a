#include "platform/process_runner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fstream>

extern char** environ;

namespace tovimo {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Whether a process of group `group` is still running (zombies don't count).
bool group_has_live_members(pid_t group) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return ::kill(-group, 0) == 0;
    bool live = false;
    while (const dirent* entry = ::readdir(proc)) {
        const char* name = entry->d_name;
        if (name[0] < '0' || name[0] > '9') continue;
        std::ifstream in(std::string("/proc/") + name + "/stat");
        std::string stat;
        std::getline(in, stat);
        // "pid (comm) state ppid pgrp ...": comm may hold anything, so parse
        // from its closing bracket.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) continue;
        const char state = stat[close + 2];
        if (state == 'Z' || state == 'X') continue;
        const char* p = stat.c_str() + close + 3;
        const char* end = stat.c_str() + stat.size();
        long ppid = 0;
        long pgrp = 0;
        auto r = std::from_chars(p + (*p == ' '), end, ppid);
        if (r.ec != std::errc{}) continue;
        r = std::from_chars(r.ptr + 1, end, pgrp);
        if (r.ec == std::errc{} && pgrp == group) {
            live = true;
            break;
        }
    }
    ::closedir(proc);
    return live;
}

void wait_for_group(pid_t group, std::chrono::milliseconds grace) {
    const auto until = Clock::now() + grace;
    while (group_has_live_members(group) && Clock::now() < until) ::usleep(20 * 1000);
}

}  // namespace

RunResult run_process(const fs::path& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    RunResult result;
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.spawn_error = errno;
        return result;
    }
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
    // No descriptor of the caller (the window's sockets, open files) leaks in.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigfillset(&signals);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (const auto& e : *options.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(),
                                      options.environment ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    write_end.reset();
    if (spawned != 0) {
        result.spawn_error = spawned;
        return result;
    }

    // A pidfd tells at once when the program ends; without one, look often.
    // The program is only reaped at the very end: until then its id, which is
    // also its group's id, cannot be given to another process, so signalling
    // the group can never hit a stranger.
    Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    const auto deadline = Clock::now() + options.timeout;
    std::optional<Clock::time_point> exited_at;
    bool pipe_open = true;
    auto look_for_exit = [&] {
        if (exited_at) return;
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            exited_at = Clock::now();
        }
    };

    while (true) {
        look_for_exit();
        if (exited_at && !pipe_open) break;
        const auto now = Clock::now();
        // Until the program ends: the deadline. After: a short grace for helpers.
        const auto until =
            exited_at ? std::min(deadline, *exited_at + options.straggler_grace) : deadline;
        if (now >= until) break;
        std::vector<pollfd> fds;
        if (pipe_open) fds.push_back({read_end.get(), POLLIN, 0});
        const bool watch_exit = exit_fd.get() >= 0 && !exited_at;
        if (watch_exit) fds.push_back({exit_fd.get(), POLLIN, 0});
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (!exited_at && !watch_exit) wait = std::min(wait, std::chrono::milliseconds(20));
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(wait.count()));

        if (pipe_open && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
            if (n > 0) {
                const std::size_t room = options.max_output - result.output.size();
                result.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
            } else if (n == 0 || errno != EINTR) {
                pipe_open = false;
            }
        }
    }

    result.timed_out = !exited_at;
    if (!exited_at || pipe_open || group_has_live_members(pid)) {
        // Ask the whole group to stop, so that it can tidy up after itself, then
        // make sure of it.
        result.group_stopped = true;
        ::kill(-pid, SIGTERM);
        wait_for_group(pid, options.term_grace);
        ::kill(-pid, SIGKILL);
        wait_for_group(pid, std::chrono::seconds(1));
    }

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

std::optional<fs::path> find_program(std::string_view search_path,
                                     const std::vector<std::string>& names) {
    std::vector<fs::path> folders;
    std::size_t from = 0;
    while (true) {
        const std::size_t colon = search_path.find(':', from);
        const std::string_view folder = search_path.substr(from, colon - from);
        folders.emplace_back(folder.empty() ? std::string_view(".") : folder);
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    for (const auto& name : names) {
        for (const auto& folder : folders) {
            const fs::path candidate = folder / name;
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
    }
    return std::nullopt;
}

}  // namespace tovimo
