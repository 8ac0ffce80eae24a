#include "platform/process_runner.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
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

// Everything the watcher and the program need, made before the fork: after
// it, in a copy of a process that may have many threads, only
// async-signal-safe calls are allowed.
struct Launch {
    const char* program;
    char* const* argv;
    char* const* envp;
    int null_fd;
    int output_fd;
    int error_fd;  // the program writes errno here when it cannot start
    pid_t caller;
};

// The watcher's signal for "the thread that started me has gone".
constexpr int kCallerGone = SIGUSR1;

[[noreturn]] void exec_program(const Launch& launch) {
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(launch.program, launch.argv, launch.envp);
    const int error = errno;
    (void)!::write(3, &error, sizeof error);
    ::_exit(127);
}

// The head of the group: starts the program, then waits for it to end and ends
// the same way, or kills the whole group when the caller has gone.
[[noreturn]] void watch_program(const Launch& launch) {
    // Nothing of the caller's signal handling stays: its handlers belong to a
    // process this is only a copy of.
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(s, &action, nullptr);
    }
    sigset_t all;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::setpgid(0, 0);
    ::prctl(PR_SET_DUMPABLE, 0);
    ::prctl(PR_SET_PDEATHSIG, kCallerGone);
    if (::getppid() != launch.caller) ::_exit(127);  // gone before the watch began

    // Out of the way of 0 to 3 first, should the caller have any of them closed.
    const int null_fd = ::fcntl(launch.null_fd, F_DUPFD, 10);
    const int output_fd = ::fcntl(launch.output_fd, F_DUPFD, 10);
    const int error_fd = ::fcntl(launch.error_fd, F_DUPFD, 10);
    ::dup2(null_fd, 0);
    ::dup2(output_fd, 1);
    ::dup2(output_fd, 2);
    ::dup2(error_fd, 3);
    ::fcntl(3, F_SETFD, FD_CLOEXEC);
    // No descriptor of the caller (the window's sockets, open files) leaks in.
    ::close_range(4, ~0U, 0);

    const pid_t program = ::_Fork();
    if (program == 0) exec_program(launch);
    if (program < 0) {
        const int error = errno;
        (void)!::write(3, &error, sizeof error);
        ::_exit(127);
    }
    // The watcher holds none of the program's output.
    ::dup2(0, 1);
    ::dup2(0, 2);
    ::close(3);

    sigset_t wanted;
    ::sigemptyset(&wanted);
    ::sigaddset(&wanted, SIGCHLD);
    ::sigaddset(&wanted, kCallerGone);
    while (true) {
        siginfo_t info{};
        const int s = ::sigwaitinfo(&wanted, &info);
        if (s == kCallerGone && ::getppid() != launch.caller) ::kill(0, SIGKILL);
        int status = 0;
        if (::waitpid(program, &status, WNOHANG) != program) continue;
        if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
        // Ended by a signal: end by the same one, without a core dump.
        const int ending = WTERMSIG(status);
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        sigset_t just;
        ::sigemptyset(&just);
        ::sigaddset(&just, ending);
        ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
        ::kill(::getpid(), ending);
        ::_exit(128 + ending);
    }
}

}  // namespace

RunResult run_process(const fs::path& program, const std::vector<std::string>& arguments,
                      const RunOptions& options) {
    RunResult result;
    int pipe_fds[2];
    int error_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        result.spawn_error = errno;
        return result;
    }
    Fd read_end(pipe_fds[0]);
    Fd write_end(pipe_fds[1]);
    if (::pipe2(error_fds, O_CLOEXEC) != 0) {
        result.spawn_error = errno;
        return result;
    }
    Fd error_read(error_fds[0]);
    Fd error_write(error_fds[1]);
    Fd null_fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (null_fd.get() < 0) {
        result.spawn_error = errno;
        return result;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (options.environment) {
        for (const auto& e : *options.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
    }
    const Launch launch{
        program.c_str(), argv.data(),     options.environment ? envp.data() : environ,
        null_fd.get(),   write_end.get(), error_write.get(),
        ::getpid()};

    // The watcher's id is the group's id.
    const pid_t pid = ::_Fork();
    if (pid == 0) watch_program(launch);
    if (pid < 0) {
        result.spawn_error = errno;
        return result;
    }
    ::setpgid(pid, pid);  // also here, so the group exists before it is signalled
    if (options.running_group != nullptr) options.running_group->store(pid);
    write_end.reset();
    error_write.reset();
    null_fd.reset();

    // The program has started once the error pipe closes without a word.
    int start_error = 0;
    ssize_t got = 0;
    do {
        got = ::read(error_read.get(), &start_error, sizeof start_error);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof start_error)) {
        result.spawn_error = start_error;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (options.running_group != nullptr) options.running_group->store(0);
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
        if (options.cancel_fd >= 0) fds.push_back({options.cancel_fd, POLLIN, 0});
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        if (!exited_at && !watch_exit) wait = std::min(wait, std::chrono::milliseconds(20));
        ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(wait.count()));

        if (options.cancel_fd >= 0 && fds.back().revents != 0) {
            result.cancelled = true;
            break;
        }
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

    look_for_exit();
    result.timed_out = !exited_at && !result.cancelled;
    if (!exited_at || pipe_open || group_has_live_members(pid)) {
        // Ask the whole group to stop, so that it can tidy up after itself, then
        // make sure of it.
        result.group_stopped = true;
        ::kill(-pid, SIGTERM);
        wait_for_group(pid, options.term_grace);
        ::kill(-pid, SIGKILL);
        wait_for_group(pid, std::chrono::seconds(1));
    }

    if (options.running_group != nullptr) options.running_group->store(0);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

std::string default_search_path() {
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    std::string path(size, '\0');
    if (size == 0 || ::confstr(_CS_PATH, path.data(), size) == 0) return "/bin:/usr/bin";
    path.resize(size - 1);
    return path;
}

std::optional<fs::path> find_program(std::string_view search_path,
                                     const std::vector<std::string>& names) {
    std::string fallback;
    if (search_path.empty()) {
        fallback = default_search_path();
        search_path = fallback;
    }
    std::vector<fs::path> folders;
    std::size_t from = 0;
    while (true) {
        const std::size_t colon = search_path.find(':', from);
        const std::string_view folder = search_path.substr(from, colon - from);
        if (!folder.empty()) folders.emplace_back(folder);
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
