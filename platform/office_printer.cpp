#include "platform/office_printer.hpp"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/ending_signals.hpp"
#include "platform/output_folder.hpp"
#include "platform/process_runner.hpp"
#include "worksheet/text_fit.hpp"

extern char** environ;

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// A failure is shown as one line "打印失败：" + message in the status box, so a message takes at
// most 78 columns (a Chinese character takes two).
constexpr std::size_t kMaxColumns = kStatusColumns - 12;
// A path or name shortened to fit keeps at least this much of itself.
constexpr std::size_t kShortestName = 16;
// Room the office suite needs in the temporary folder: its profile (about
// 0.5 MB) and the PDF, with a good margin.
constexpr off_t kSpaceNeeded = 4 * 1024 * 1024;

constexpr std::string_view kInstallHint =
    "找不到办公软件 LibreOffice，请安装 libreoffice-calc-nogui";
constexpr std::string_view kStopped = "打印已停止";

// ---- fitting a line into the status box

std::size_t char_length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// "cause（reason）", the reason shortened so that the whole fits the box.
std::string with_reason(std::string cause, std::string_view reason,
                        std::size_t width = kMaxColumns) {
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
        reason.remove_suffix(1);
    }
    if (reason.empty()) return cause;
    const std::size_t used = display_columns(cause) + 4;  // the two full-width brackets
    if (used + display_columns(reason) > width) {
        if (used + 3 + 8 > width) return cause;  // too little room to say anything
        std::string_view kept;
        for (std::size_t i = 0; i < reason.size();) {
            i += char_length(static_cast<unsigned char>(reason[i]));
            if (used + display_columns(reason.substr(0, i)) + 3 > width) break;
            kept = reason.substr(0, i);
        }
        return cause + "（" + std::string(kept) + "...）";
    }
    return cause + "（" + std::string(reason) + "）";
}

// before + name + after, then the reason in brackets, in `width` columns: a
// long name (a path, a printer's name) gives way first, shortened in the
// middle, so that what went wrong is said whole.
std::string naming(std::string_view before, std::string_view name, std::string_view after,
                   std::string_view reason = {}, std::size_t width = kMaxColumns) {
    std::size_t reason_columns = 0;
    if (const auto end = reason.find_last_not_of(". "); end != std::string_view::npos) {
        reason_columns = display_columns(reason.substr(0, end + 1)) + 4;
    }
    const std::size_t fixed = display_columns(before) + display_columns(after) + reason_columns;
    const std::size_t room = fixed < width ? width - fixed : 0;
    const std::string fitted = elide_middle(name, std::max(room, kShortestName));
    return with_reason(std::string(before) + fitted + std::string(after), reason, width);
}

std::string system_reason(int error) { return std::strerror(error); }

// Why the temporary folder could not take a file, from the system's error.
Status temp_folder_failure(const fs::path& folder, int error) {
    const std::string where = folder.string();
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return Status::failure(naming("临时文件夹 ", where, " 空间不足", system_reason(error)));
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::failure(naming("临时文件夹 ", where, " 不能写入", system_reason(error)));
        default:
            return Status::failure(naming("无法使用临时文件夹 ", where, "", system_reason(error)));
    }
}

// Whether the folder can take what the office suite needs: 0, or the error.
int space_for_office(const fs::path& folder) {
    const fs::path probe = folder / "space-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const int error = ::posix_fallocate(fd, 0, kSpaceNeeded);
    ::close(fd);
    ::unlink(probe.c_str());
    return error;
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

// Whether a file is a whole PDF: the office suite ends with 0 even when it
// could not load the file, and a full disk can cut the PDF short.
bool whole_pdf(const fs::path& pdf) {
    std::ifstream in(pdf, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size < 16) return false;
    std::string head(5, '\0');
    in.seekg(0);
    in.read(head.data(), 5);
    const std::streamoff tail_size = std::min<std::streamoff>(size, 1024);
    std::string tail(static_cast<std::size_t>(tail_size), '\0');
    in.seekg(size - tail_size);
    in.read(tail.data(), tail_size);
    return in && head == "%PDF-" && tail.find("%%EOF") != std::string::npos;
}

std::vector<std::string> child_environment(const fs::path& temp_folder) {
    std::vector<std::string> environment;
    bool has_path = false;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) == 0) continue;
        if (std::strncmp(*e, "PATH=", 5) == 0) {
            if ((*e)[5] == '\0') continue;
            has_path = true;
        }
        environment.emplace_back(*e);
    }
    // The office suite's start script needs the usual tools.
    if (!has_path) environment.push_back("PATH=" + default_search_path());
    // The office suite's own temporary files go where quit() removes them.
    environment.push_back("TMPDIR=" + temp_folder.string());
    return environment;
}

// The search path for the office suite: the option, else PATH, else (unset or
// empty) the system's default; never the working folder.
std::string office_search_path(const OfficePrinterOptions& options) {
    if (options.search_path) return *options.search_path;
    const char* path = std::getenv("PATH");
    return path != nullptr && *path != '\0' ? std::string(path) : default_search_path();
}

// What stands at a path when it is not a regular file, in words.
std::string_view kind_of_file(mode_t mode) {
    if (S_ISDIR(mode)) return "文件夹";
    if (S_ISFIFO(mode)) return "管道";
    if (S_ISSOCK(mode)) return "套接字";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "设备";
    return "特殊文件";
}

// ---- the print service, with a bound on how long it may stay silent

struct ServiceWait {
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stopped;
    bool gave_up = false;
};

// Called by CUPS whenever an answer is late: carry on until the deadline.
int keep_waiting(http_t*, void* data) {
    auto* wait = static_cast<ServiceWait*>(data);
    if (wait->stopped->load() || std::chrono::steady_clock::now() >= wait->deadline) {
        wait->gave_up = true;
        return 0;
    }
    return 1;
}

// Why the print service's socket takes no connection, or 0.
int local_service_error(const char* socket_path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::strlen(socket_path) >= sizeof address.sun_path) return ENAMETOOLONG;
    std::strcpy(address.sun_path, socket_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const int error =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// ---- tidying up when a signal ends the program during a print
//
// The handler only reads fixed storage and calls kill, waitpid, nanosleep,
// getdents64, openat, unlinkat, close and raise, which are async-signal-safe.

// Removes a folder and everything in it, with async-signal-safe calls only.
void remove_tree_at(int parent, const char* name, int depth) {
    if (::unlinkat(parent, name, 0) == 0 || errno != EISDIR || depth > 32) return;
    const int folder = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        alignas(dirent64) char buffer[2048];
        // Removing entries while reading may hide others: read again, a few times.
        for (int pass = 0; pass < 4; ++pass) {
            bool found = false;
            ::lseek(folder, 0, SEEK_SET);
            ssize_t got = 0;
            while ((got = ::getdents64(folder, buffer, sizeof buffer)) > 0) {
                for (ssize_t at = 0; at < got;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                    at += entry->d_reclen;
                    const char* entry_name = entry->d_name;
                    if (std::strcmp(entry_name, ".") == 0 || std::strcmp(entry_name, "..") == 0) {
                        continue;
                    }
                    found = true;
                    remove_tree_at(folder, entry_name, depth + 1);
                }
            }
            if (!found) break;
        }
        ::close(folder);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

struct OfficePrinter::SignalWatch {
    enum : int { kFree, kTaken };
    std::atomic<int> state{kFree};
    std::atomic<int> group{0};
    std::array<std::atomic<bool>, 2> ready{};  // whether folders[i] holds a path
    std::array<std::array<char, PATH_MAX>, 2> folders{};
};

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A few printers may work at once; more go without the tidying.
std::array<OfficePrinter::SignalWatch, 4> g_watches;

void end_group_now(int group) {
    if (group <= 0) return;
    ::kill(-group, SIGKILL);
    // Gone once no member is left; the head is our child, to be reaped.
    for (int i = 0; i < 200; ++i) {
        ::waitpid(group, nullptr, WNOHANG);
        if (::kill(-group, 0) != 0) return;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

void tidy_up_prints() {
    for (auto& watch : g_watches) {
        if (watch.state.load() != OfficePrinter::SignalWatch::kTaken) continue;
        end_group_now(watch.group.load());
        for (std::size_t i = 0; i < watch.folders.size(); ++i) {
            if (watch.ready[i].load()) remove_tree_at(AT_FDCWD, watch.folders[i].data(), 0);
        }
    }
}

OfficePrinter::SignalWatch* take_watch() {
    for (auto& watch : g_watches) {
        int expected = OfficePrinter::SignalWatch::kFree;
        if (watch.state.compare_exchange_strong(expected, OfficePrinter::SignalWatch::kTaken)) {
            watch.group.store(0);
            for (auto& ready : watch.ready) ready.store(false);
            return &watch;
        }
    }
    return nullptr;
}

void watch_folder(OfficePrinter::SignalWatch* watch, std::size_t index, const fs::path& folder) {
    if (watch == nullptr || folder.native().size() >= PATH_MAX) return;
    std::memcpy(watch->folders[index].data(), folder.c_str(), folder.native().size() + 1);
    watch->ready[index].store(true);
}

void log_office_output(const RunResult& run) {
    if (run.output.empty()) return;
    std::cerr << "tovimo: the office suite said:\n" << run.output;
    if (run.output.back() != '\n') std::cerr << '\n';
}

}  // namespace

OfficePrinter::OfficePrinter() : OfficePrinter(OfficePrinterOptions{}) {}

OfficePrinter::OfficePrinter(OfficePrinterOptions options)
    : options_(std::move(options)), stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

OfficePrinter::~OfficePrinter() {
    (void)quit();
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

void OfficePrinter::stop() {
    stopped_.store(true);
    const std::uint64_t one = 1;
    if (stop_fd_ >= 0) (void)!::write(stop_fd_, &one, sizeof one);
}

void OfficePrinter::release_watch() {
    if (watch_ == nullptr) return;
    watch_->state.store(SignalWatch::kFree);
    watch_ = nullptr;
    release_ending_signals(tidy_up_prints);
}

Status OfficePrinter::start_application() {
    (void)quit();  // a fresh start, even if a previous run was not tidied up
    if (stopped_.load()) return Status::failure(std::string(kStopped));
    const auto program = find_program(office_search_path(options_), options_.programs);
    if (!program) return Status::failure(std::string(kInstallHint));
    program_ = *program;

    std::error_code ec;
    temp_root_ = options_.temp_root.empty() ? fs::temp_directory_path(ec) : options_.temp_root;
    if (ec) return Status::failure(with_reason("找不到临时文件夹", ec.message()));
    // The office suite takes its profile as a URL, which a relative path cannot be.
    if (temp_root_.is_relative()) temp_root_ = fs::absolute(temp_root_, ec);
    if (ec) return Status::failure(with_reason("找不到临时文件夹", ec.message()));

    // The handlers stand before the folders exist.
    hold_ending_signals(tidy_up_prints);
    watch_ = take_watch();
    if (watch_ == nullptr) release_ending_signals(tidy_up_prints);
    std::size_t index = 0;
    for (auto [folder, prefix] : {std::pair{&profile_dir_, "tovimo-office-profile-"},
                                  std::pair{&work_dir_, "tovimo-print-"}}) {
        std::string pattern = (temp_root_ / prefix).string() + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            const int error = errno;
            return temp_folder_failure(temp_root_, error);
        }
        *folder = pattern;
        watch_folder(watch_, index++, *folder);
    }
    return Status::success();
}

Status OfficePrinter::open_workbook(std::string_view path_stem) {
    if (work_dir_.empty()) return Status::failure("办公软件没有启动");
    if (stopped_.load()) return Status::failure(std::string(kStopped));
    const fs::path file = workbook_file(path_stem);
    // The confirmation line above names the file; the failure says what is wrong.
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int error = errno;
        return Status::failure(with_reason(
            error == ENOENT ? "找不到这个文件，它可能已被移动或删除" : "无法读取这个文件",
            system_reason(error)));
    }
    if (!S_ISREG(st.st_mode)) {
        return Status::failure("这不是表格文件，而是一个" + std::string(kind_of_file(st.st_mode)) +
                               "，请重新生成题目后再打印");
    }
    // The office suite works on a copy under a plain name in the private folder:
    // its lock file stays out of the output folder, and the file name cannot
    // trip it up whatever the locale.
    const fs::path copy = work_dir_ / "workbook.xlsx";
    std::error_code ec;
    if (!fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec)) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        if (::access(file.c_str(), R_OK) != 0) {
            const int error = errno;
            return Status::failure(with_reason("无法读取这个文件", system_reason(error)));
        }
        return temp_folder_failure(temp_root_, ec.value());
    }
    title_ = real_path(path_stem).filename().string();

    const std::vector<std::string> arguments = {
        "--headless",       "--norestore", "-env:UserInstallation=" + file_url(profile_dir_),
        "--convert-to",     "pdf",         "--outdir",
        work_dir_.string(), copy.string()};
    RunOptions run_options;
    run_options.timeout = options_.timeout;
    run_options.environment = child_environment(work_dir_);
    run_options.cancel_fd = stop_fd_;
    run_options.running_group = watch_ != nullptr ? &watch_->group : &unwatched_group_;
    const auto started = std::chrono::system_clock::now();
    const RunResult run = run_process(program_, arguments, run_options);
    // The office suite removes its socket when it ends normally, not when it
    // fails or has to be stopped.
    remove_dead_office_sockets(started);
    fs::remove(copy, ec);

    if (!run.started()) {
        return Status::failure(with_reason("无法启动办公软件", system_reason(run.spawn_error)));
    }
    if (run.cancelled || stopped_.load()) return Status::failure(std::string(kStopped));
    const fs::path pdf = work_dir_ / "workbook.pdf";
    if (!run.timed_out && run.signal == 0 && whole_pdf(pdf)) {
        pdf_ = pdf;
        return Status::success();
    }
    log_office_output(run);
    // A full temporary folder shows up as anything from a missing PDF to a hang:
    // look at the folder before blaming the office suite or the file.
    if (const int error = space_for_office(work_dir_); error != 0) {
        return temp_folder_failure(temp_root_, error);
    }
    if (run.timed_out) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(options_.timeout);
        return Status::failure("办公软件在" + std::to_string(seconds.count()) +
                               "秒内没有打开文件，已被停止");
    }
    if (run.signal != 0) {
        return Status::failure(with_reason("办公软件意外中止", ::strsignal(run.signal)));
    }
    return Status::failure("办公软件无法打开这个文件，它可能已损坏或不是表格文件");
}

Status OfficePrinter::print_out() {
    note_.clear();
    if (pdf_.empty()) return Status::failure("没有打开的文件");
    if (stopped_.load()) return Status::failure(std::string(kStopped));
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(options_.answer_timeout).count();
    const std::string silent =
        "打印服务 CUPS 在" + std::to_string(seconds) + "秒内没有回应，请重新启动电脑后再试";

    // Without a scheduler every destination is missing: say so instead, with
    // the reason its socket gives.
    const char* server = cupsServer();
    if (server[0] == '/') {
        if (const int error = local_service_error(server); error != 0) {
            return Status::failure(with_reason("打印服务 CUPS 没有运行", system_reason(error)));
        }
    }
    ServiceWait wait{std::chrono::steady_clock::now() + options_.answer_timeout, &stopped_};
    const int connect_ms = static_cast<int>(
        std::clamp<long long>(std::chrono::milliseconds(options_.answer_timeout).count(), 1, 5000));
    errno = 0;
    http_t* http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                connect_ms, nullptr);
    if (http == nullptr) {
        const int error = errno;
        return Status::failure(
            with_reason("打印服务 CUPS 没有运行", error != 0 ? system_reason(error) : ""));
    }
    // Checked often, so that stop() is heard within a moment.
    httpSetTimeout(http, 0.25, keep_waiting, &wait);

    const bool by_name = !options_.destination.empty();
    cups_dest_t* dest =
        cupsGetNamedDest(http, by_name ? options_.destination.c_str() : nullptr, nullptr);
    if (dest == nullptr) {
        const bool gave_up = wait.gave_up;
        const std::string reason =
            cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? cupsLastErrorString() : "";
        httpClose(http);
        if (stopped_.load()) return Status::failure(std::string(kStopped));
        if (gave_up) return Status::failure(silent);
        if (by_name) {
            return Status::failure(naming("找不到打印机 ", options_.destination, "", reason));
        }
        return Status::failure(with_reason("没有默认打印机，请先添加一台打印机", reason));
    }
    const std::string printer = dest->name;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool paused = state != nullptr && std::atoi(state) == IPP_PSTATE_STOPPED;
    const int job = cupsPrintFile2(http, dest->name, pdf_.c_str(), title_.c_str(),
                                   dest->num_options, dest->options);
    cupsFreeDests(1, dest);
    const bool gave_up = wait.gave_up;
    const ipp_status_t status = cupsLastError();
    const std::string reason = cupsLastErrorString();
    httpClose(http);
    if (job <= 0) {
        if (stopped_.load()) return Status::failure(std::string(kStopped));
        if (gave_up) return Status::failure(silent);
        const bool refusing = status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        return Status::failure(
            naming("打印机 ", printer, refusing ? " 不接受打印任务" : " 拒绝了打印任务", reason));
    }
    job_id_ = job;
    if (paused) {
        note_ =
            naming("打印机 ", printer, " 已暂停，打印任务在队列中等待，请在打印机设置中恢复打印",
                   {}, kStatusColumns);
    }
    return Status::success();
}

Status OfficePrinter::close_workbook() {
    std::error_code ec;
    if (!pdf_.empty()) fs::remove(pdf_, ec);
    pdf_.clear();
    if (ec) return Status::failure(with_reason("无法删除临时文件", ec.message()));
    return Status::success();
}

Status OfficePrinter::quit() {
    // The office suite's processes have all ended by now: run_process does not
    // return before they have. What is left is the two private folders.
    pdf_.clear();
    Status status = Status::success();
    for (fs::path* folder : {&work_dir_, &profile_dir_}) {
        if (folder->empty()) continue;
        std::error_code ec;
        fs::remove_all(*folder, ec);
        if (ec && status.ok()) {
            status = Status::failure(with_reason("无法删除临时文件夹", ec.message()));
        }
        folder->clear();
    }
    release_watch();
    return status;
}

}  // namespace tovimo
