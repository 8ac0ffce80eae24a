#include "platform/cups_printer.hpp"

#include <cups/cups.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/ending_signals.hpp"
#include "platform/output_folder.hpp"
#include "platform/pdf_document.hpp"
#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// A failure is shown as one line "打印失败：" + message in the status box, so a message takes at
// most 78 columns (a Chinese character takes two).
constexpr std::size_t kMaxColumns = kStatusColumns - 12;
// A path or name shortened to fit keeps at least this much of itself.
constexpr std::size_t kShortestName = 16;
// Room a print needs in the temporary folder: the PDF of many sheets with its
// fonts, with a good margin.
constexpr off_t kSpaceNeeded = 4 * 1024 * 1024;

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

// Whether the folder can take what a print needs: 0, or the error.
int space_for_print(const fs::path& folder) {
    const fs::path probe = folder / "space-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const int error = ::posix_fallocate(fd, 0, kSpaceNeeded);
    ::close(fd);
    ::unlink(probe.c_str());
    return error;
}

// Writes the bytes as a new file: 0, or the system's error.
int write_whole(const fs::path& file, std::string_view bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            ::close(fd);
            return error;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return ::close(fd) == 0 ? 0 : errno;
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

constexpr std::string_view kPrintFolderPrefix = "tovimo-print-";

// ---- tidying up when a signal ends the program during a print
//
// The handler only reads fixed storage and calls getdents64, openat, lseek,
// unlinkat and close, which are async-signal-safe.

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

struct CupsPrinter::SignalWatch {
    enum : int { kFree, kTaken };
    std::atomic<int> state{kFree};
    std::atomic<bool> ready{false};  // whether folder holds a path
    std::array<char, PATH_MAX> folder{};
};

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// A few printers may work at once; more go without the tidying.
std::array<CupsPrinter::SignalWatch, 4> g_watches;

void tidy_up_prints() {
    for (auto& watch : g_watches) {
        if (watch.state.load() != CupsPrinter::SignalWatch::kTaken) continue;
        if (watch.ready.load()) remove_tree_at(AT_FDCWD, watch.folder.data(), 0);
    }
}

// The private folder of one print: made under the signal handler's watch,
// removed with everything in it when it goes out of scope.
class PrintFolder {
  public:
    PrintFolder() {
        hold_ending_signals(tidy_up_prints);
        for (auto& watch : g_watches) {
            int expected = CupsPrinter::SignalWatch::kFree;
            if (watch.state.compare_exchange_strong(expected, CupsPrinter::SignalWatch::kTaken)) {
                watch.ready.store(false);
                watch_ = &watch;
                break;
            }
        }
    }

    ~PrintFolder() { (void)remove(); }
    PrintFolder(const PrintFolder&) = delete;
    PrintFolder& operator=(const PrintFolder&) = delete;

    // Makes the folder in `root`: 0, or the system's error.
    int make(const fs::path& root) {
        std::string pattern = (root / kPrintFolderPrefix).string() + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return errno;
        path_ = pattern;
        // Held while the print lasts, and by the system no longer once the
        // process is gone however it ended: a folder nobody holds is stale.
        held_fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (held_fd_ >= 0) (void)::flock(held_fd_, LOCK_EX);
        if (watch_ != nullptr && path_.native().size() < PATH_MAX) {
            std::memcpy(watch_->folder.data(), path_.c_str(), path_.native().size() + 1);
            watch_->ready.store(true);
        }
        return 0;
    }

    const fs::path& path() const { return path_; }

    Status remove() {
        Status status = Status::success();
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
            if (ec) status = Status::failure(with_reason("无法删除临时文件夹", ec.message()));
            path_.clear();
        }
        if (held_fd_ >= 0) ::close(held_fd_);
        held_fd_ = -1;
        if (watch_ != nullptr) {
            watch_->ready.store(false);
            watch_->state.store(CupsPrinter::SignalWatch::kFree);
            watch_ = nullptr;
        }
        if (held_) {
            held_ = false;
            release_ending_signals(tidy_up_prints);
        }
        return status;
    }

  private:
    CupsPrinter::SignalWatch* watch_ = nullptr;
    fs::path path_;
    int held_fd_ = -1;
    bool held_ = true;
};

// Removes the print folders of the user's own in `root` that no living print
// holds: what a print ended by KILL or a power cut left, the pupils' pages.
void remove_stale_print_folders(const fs::path& root) {
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(kPrintFolderPrefix)) continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) remove_tree_at(AT_FDCWD, it->path().c_str(), 0);
        ::close(fd);
    }
}

// The root the print folders go in: the option, else the system's temporary
// folder, absolute. Empty with `why` when there is none.
fs::path print_root(const CupsPrinterOptions& options, std::string& why) {
    std::error_code ec;
    fs::path root = options.temp_root.empty() ? fs::temp_directory_path(ec) : options.temp_root;
    if (ec) {
        why = ec.message();
        return {};
    }
    // A relative TMPDIR stands for a folder under the working folder, taken
    // once, so that the signal handler removes the folder made in it.
    if (root.is_relative()) root = fs::absolute(root, ec);
    if (ec) {
        why = ec.message();
        return {};
    }
    return root;
}

}  // namespace

CupsPrinter::CupsPrinter() : CupsPrinter(CupsPrinterOptions{}) {}

CupsPrinter::CupsPrinter(CupsPrinterOptions options) : options_(std::move(options)) {
    // At start-up: a print a KILL ended left its folder.
    std::string why;
    if (const fs::path root = print_root(options_, why); !root.empty())
        remove_stale_print_folders(root);
}

CupsPrinter::~CupsPrinter() = default;

PrintOutcome CupsPrinter::print(const PrintJob& job) {
    job_id_ = 0;
    auto refused = [](Status status) { return PrintOutcome{false, std::move(status), {}}; };
    if (stopped_.load()) return refused(Status::failure(std::string(kStopped)));

    std::string why;
    const fs::path root = print_root(options_, why);
    if (root.empty()) return refused(Status::failure(with_reason("找不到临时文件夹", why)));
    remove_stale_print_folders(root);

    // The handlers stand before the folder exists.
    PrintFolder folder;
    if (const int error = folder.make(root); error != 0) {
        return refused(temp_folder_failure(root, error));
    }
    std::string bytes;
    if (Status made = render(job.pages, bytes); !made) return refused(std::move(made));
    const fs::path pdf = folder.path() / "print.pdf";
    if (const int error = write_whole(pdf, bytes); error != 0) {
        // A file cut short by a full folder may fail with another error than
        // ENOSPC, or only at close: look at the folder too.
        const int space = space_for_print(folder.path());
        return refused(temp_folder_failure(root, space != 0 ? space : error));
    }

    PrintOutcome outcome;
    const std::string title = real_path(job.path_stem).filename().string();
    if (Status submitted = submit(pdf, title, outcome.note); !submitted) {
        return refused(std::move(submitted));
    }
    outcome.printed = true;
    outcome.status = folder.remove();
    return outcome;
}

Status CupsPrinter::render(const std::vector<PrintedPage>& pages, std::string& bytes) {
    if (options_.render) return options_.render(pages, bytes);
    if (!fonts_) {
        PageFonts fonts;
        if (Status found = find_page_fonts(fonts); !found) return found;
        fonts_ = fonts;
    }
    return render_pdf(pages, *fonts_, bytes);
}

Status CupsPrinter::submit(const fs::path& pdf, const std::string& title, std::string& note) {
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
    // One job of the whole PDF, with the printer's default settings, on A4:
    // a printer set to Letter would shrink the pages to fit.
    cups_option_t* options = nullptr;
    int option_count = 0;
    for (int i = 0; i < dest->num_options; ++i) {
        option_count =
            cupsAddOption(dest->options[i].name, dest->options[i].value, option_count, &options);
    }
    option_count = cupsAddOption("media", "A4", option_count, &options);
    const int job =
        cupsPrintFile2(http, dest->name, pdf.c_str(), title.c_str(), option_count, options);
    cupsFreeOptions(option_count, options);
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
        note = naming("打印机 ", printer, " 已暂停，打印任务在队列中等待，请在打印机设置中恢复打印",
                      {}, kStatusColumns);
    }
    return Status::success();
}

}  // namespace tovimo
