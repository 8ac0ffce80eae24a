#include "platform/office_printer.hpp"

#include <cups/cups.h>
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
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <system_error>
#include <utility>

#include "platform/output_folder.hpp"

extern char** environ;

namespace tovimo {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::size_t kMaxOutput = 64 * 1024;
// After the office suite's own process has ended, how long a helper it started
// may keep the output pipe open before the whole process group is stopped.
constexpr auto kStragglerGrace = std::chrono::seconds(2);
// Between asking a timed-out office suite to stop and killing what is left.
constexpr auto kTermGrace = std::chrono::seconds(2);

std::string error_text(int error) { return std::strerror(error); }

// The first program of `names` found in one of the ':'-separated folders.
std::optional<fs::path> find_program(const std::string& search_path,
                                     const std::vector<std::string>& names) {
    std::vector<fs::path> folders;
    std::size_t from = 0;
    while (true) {
        const std::size_t colon = search_path.find(':', from);
        std::string folder = search_path.substr(from, colon - from);
        folders.emplace_back(folder.empty() ? "." : folder);
        if (colon == std::string::npos) break;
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

// "file://" URL of an absolute path, as the office suite takes its profile.
std::string file_url(const fs::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' || c == '.' ||
                           c == '~';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

std::optional<fs::path> make_private_folder(const fs::path& root, const char* prefix) {
    std::string pattern = (root / prefix).string() + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    return fs::path(pattern);
}

struct RunResult {
    int spawn_error = 0;  // errno when the program could not be started
    bool timed_out = false;
    int wait_status = 0;
    std::string output;  // standard output and error, interleaved
};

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

// The office suite listens on a socket in /tmp (or /var/tmp) while it runs and
// removes it when it ends normally, but not when it has to be stopped. Removes
// such sockets of this user made since `since` that no process holds any more.
void remove_dead_office_sockets(std::chrono::system_clock::time_point since) {
    std::set<std::string> bound;
    std::ifstream sockets("/proc/net/unix");
    for (std::string line; std::getline(sockets, line);) {
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos) bound.insert(line.substr(slash));
    }
    const std::string prefix = "OSL_PIPE_" + std::to_string(::getuid()) + "_SingleOfficeIPC_";
    const auto since_s = std::chrono::system_clock::to_time_t(since) - 1;
    for (const char* folder : {"/tmp", "/var/tmp"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            const std::string path = entry.path().string();
            if (!entry.path().filename().string().starts_with(prefix)) continue;
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
                st.st_uid != ::getuid() || st.st_mtime < since_s || bound.contains(path)) {
                continue;
            }
            ::unlink(path.c_str());
        }
    }
}

// Runs a program from an argument list (no shell) in a process group of its
// own, collecting its output, and stops the whole group when it takes longer
// than `timeout` or leaves helpers behind.
RunResult run_bounded(const fs::path& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      std::chrono::milliseconds timeout) {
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
    // No descriptor of the window (sockets, files) leaks into the office suite.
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
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    const auto started = std::chrono::system_clock::now();
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    write_end.reset();
    if (spawned != 0) {
        result.spawn_error = spawned;
        return result;
    }

    // A pidfd tells at once when the process ends; without one, look often.
    Fd exit_fd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

    const auto deadline = Clock::now() + timeout;
    std::optional<Clock::time_point> exited_at;
    bool pipe_open = true;
    auto reap = [&] {
        if (exited_at) return;
        if (::waitpid(pid, &result.wait_status, WNOHANG) == pid) exited_at = Clock::now();
    };

    while (true) {
        reap();
        if (exited_at && !pipe_open) break;
        const auto now = Clock::now();
        // Until the program ends: the deadline. After: a short grace for helpers.
        const auto until = exited_at ? std::min(deadline, *exited_at + kStragglerGrace) : deadline;
        if (now >= until) {
            result.timed_out = !exited_at;
            break;
        }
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
                if (result.output.size() < kMaxOutput) {
                    result.output.append(buffer, static_cast<std::size_t>(n));
                }
            } else if (n == 0 || errno != EINTR) {
                pipe_open = false;
            }
        }
    }

    if (!exited_at || pipe_open) {
        // Timed out, or helpers outlive the program: ask the whole group to stop,
        // so that the office suite can tidy up after itself, then make sure of it.
        ::kill(-pid, SIGTERM);
        const auto term_deadline = Clock::now() + kTermGrace;
        while (Clock::now() < term_deadline) {
            reap();
            if (exited_at && ::kill(-pid, 0) != 0) break;
            ::usleep(20 * 1000);
        }
        ::kill(-pid, SIGKILL);
        if (!exited_at) ::waitpid(pid, &result.wait_status, 0);
        remove_dead_office_sockets(started);
    }
    return result;
}

// The lines of the office suite's output that report an error, or all of it.
std::string why_from(const std::string& output) {
    std::string errors;
    std::string all;
    std::size_t from = 0;
    while (from < output.size()) {
        std::size_t end = output.find('\n', from);
        if (end == std::string::npos) end = output.size();
        std::string line = output.substr(from, end - from);
        from = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (line.empty()) continue;
        std::string& target = line.find("Error") != std::string::npos ? errors : all;
        if (!target.empty()) target += "; ";
        target += line;
    }
    std::string why = errors.empty() ? all : errors;
    if (why.size() > 300) why = why.substr(0, 300) + "...";
    return why;
}

std::vector<std::string> child_environment(const fs::path& temp_folder) {
    std::vector<std::string> environment;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) == 0) continue;
        environment.emplace_back(*e);
    }
    // The office suite's own temporary files go where quit() removes them.
    environment.push_back("TMPDIR=" + temp_folder.string());
    return environment;
}

}  // namespace

OfficePrinter::OfficePrinter() = default;

OfficePrinter::OfficePrinter(OfficePrinterOptions options) : options_(std::move(options)) {}

OfficePrinter::~OfficePrinter() { (void)quit(); }

Status OfficePrinter::start_application() {
    (void)quit();  // a fresh start, even if a previous run was not tidied up
    std::string search_path;
    if (options_.search_path) {
        search_path = *options_.search_path;
    } else if (const char* path = std::getenv("PATH")) {
        search_path = path;
    }
    const auto program = find_program(search_path, options_.programs);
    if (!program) {
        return Status::failure(
            "找不到办公软件（没有 soffice 或 libreoffice），请先安装 LibreOffice");
    }
    program_ = *program;

    std::error_code ec;
    const fs::path root =
        options_.temp_root.empty() ? fs::temp_directory_path(ec) : options_.temp_root;
    if (ec) return Status::failure("找不到临时文件夹：" + ec.message());
    const auto profile = make_private_folder(root, "tovimo-office-profile-");
    if (!profile) return Status::failure("无法创建临时文件夹：" + error_text(errno));
    profile_dir_ = *profile;
    const auto work = make_private_folder(root, "tovimo-print-");
    if (!work) return Status::failure("无法创建临时文件夹：" + error_text(errno));
    work_dir_ = *work;
    return Status::success();
}

Status OfficePrinter::open_workbook(std::string_view path_stem) {
    if (work_dir_.empty()) return Status::failure("办公软件没有启动");
    const std::string shown = std::string(path_stem) + ".xlsx";
    const fs::path file = workbook_file(path_stem);
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        return Status::failure("找不到文件 " + shown + "，它可能已被移动或删除");
    }
    // The office suite works on a copy under a plain name in the private folder:
    // its lock file stays out of the output folder, and the file name cannot
    // trip it up whatever the locale.
    const fs::path copy = work_dir_ / "workbook.xlsx";
    if (!fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec)) {
        return Status::failure("无法读取文件 " + shown + "：" + ec.message());
    }
    title_ = real_path(path_stem).filename().string();

    const std::vector<std::string> arguments = {
        "--headless",       "--norestore", "-env:UserInstallation=" + file_url(profile_dir_),
        "--convert-to",     "pdf",         "--outdir",
        work_dir_.string(), copy.string()};
    const RunResult run =
        run_bounded(program_, arguments, child_environment(work_dir_), options_.timeout);
    fs::remove(copy, ec);

    if (run.spawn_error != 0) {
        return Status::failure("无法启动办公软件 " + program_.string() + "：" +
                               error_text(run.spawn_error));
    }
    if (run.timed_out) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(options_.timeout);
        return Status::failure("办公软件在" + std::to_string(seconds.count()) +
                               "秒内没有打开文件 " + shown + "，已被停止");
    }
    // The office suite ends with 0 even when it could not load the file: only
    // the PDF tells.
    const fs::path pdf = work_dir_ / "workbook.pdf";
    if (!fs::is_regular_file(pdf, ec) || fs::file_size(pdf, ec) == 0 || ec) {
        const std::string why = why_from(run.output);
        return Status::failure("办公软件无法打开文件 " + shown + (why.empty() ? "" : "：" + why));
    }
    pdf_ = pdf;
    return Status::success();
}

Status OfficePrinter::print_out() {
    if (pdf_.empty()) return Status::failure("没有打开的文件");
    const bool by_name = !options_.destination.empty();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT,
                                         by_name ? options_.destination.c_str() : nullptr, nullptr);
    if (dest == nullptr) {
        std::string why = by_name ? "找不到打印机 " + options_.destination : "没有默认打印机";
        if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
            why += "（" + std::string(cupsLastErrorString()) + "）";
        }
        return Status::failure(why);
    }
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf_.c_str(), title_.c_str(),
                                   dest->num_options, dest->options);
    const std::string printer = dest->name;
    cupsFreeDests(1, dest);
    if (job <= 0) {
        return Status::failure("打印机 " + printer + " 拒绝了打印任务：" + cupsLastErrorString());
    }
    job_id_ = job;
    return Status::success();
}

Status OfficePrinter::close_workbook() {
    std::error_code ec;
    if (!pdf_.empty()) fs::remove(pdf_, ec);
    pdf_.clear();
    if (ec) return Status::failure("无法删除临时文件：" + ec.message());
    return Status::success();
}

Status OfficePrinter::quit() {
    // The office suite's processes have all ended by now: run_bounded does not
    // return before they have. What is left is the two private folders.
    pdf_.clear();
    Status status = Status::success();
    for (fs::path* folder : {&work_dir_, &profile_dir_}) {
        if (folder->empty()) continue;
        std::error_code ec;
        fs::remove_all(*folder, ec);
        if (ec && status.ok()) {
            status =
                Status::failure("无法删除临时文件夹 " + folder->string() + "：" + ec.message());
        }
        folder->clear();
    }
    return status;
}

}  // namespace tovimo
