#include "platform/office_printer.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <system_error>
#include <utility>

#include "platform/output_folder.hpp"
#include "platform/process_runner.hpp"

extern char** environ;

namespace tovimo {

namespace fs = std::filesystem;

namespace {

// A failure is shown as one line "打印失败：" + message in a box 90 columns
// wide, so a message takes at most 78 columns (a Chinese character takes two).
constexpr std::size_t kMaxColumns = 78;
// Room the office suite needs in the temporary folder: its profile (about
// 0.5 MB) and the PDF, with a good margin.
constexpr off_t kSpaceNeeded = 4 * 1024 * 1024;

constexpr std::string_view kInstallHint =
    "找不到办公软件 LibreOffice，请安装 libreoffice-calc-nogui";

// Display columns of a UTF-8 text: Chinese characters and full-width
// punctuation take two. Every character beyond U+07FF counts as wide, which
// errs on the safe side.
std::size_t columns(std::string_view text) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        width += length >= 3 ? 2 : 1;
        i += length;
    }
    return width;
}

// "cause（reason）", the reason shortened so that the whole fits the box.
std::string with_reason(std::string cause, std::string_view reason) {
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) {
        reason.remove_suffix(1);
    }
    if (reason.empty()) return cause;
    const std::size_t used = columns(cause) + 4;  // the two full-width brackets
    if (used + columns(reason) > kMaxColumns) {
        if (used + 3 + 8 > kMaxColumns) return cause;  // too little room to say anything
        std::string_view kept;
        for (std::size_t i = 0; i < reason.size();) {
            const auto lead = static_cast<unsigned char>(reason[i]);
            i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (used + columns(reason.substr(0, i)) + 3 > kMaxColumns) break;
            kept = reason.substr(0, i);
        }
        return cause + "（" + std::string(kept) + "...）";
    }
    return cause + "（" + std::string(reason) + "）";
}

std::string system_reason(int error) { return std::strerror(error); }

// Why the temporary folder could not take a file, from the system's error.
Status temp_folder_failure(const fs::path& folder, int error) {
    const std::string where = "临时文件夹 " + folder.string();
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return Status::failure(with_reason(where + " 空间不足", system_reason(error)));
        case EACCES:
        case EPERM:
        case EROFS:
            return Status::failure(with_reason(where + " 不能写入", system_reason(error)));
        default:
            return Status::failure(with_reason("无法使用" + where, system_reason(error)));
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
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, "TMPDIR=", 7) == 0) continue;
        environment.emplace_back(*e);
    }
    // The office suite's own temporary files go where quit() removes them.
    environment.push_back("TMPDIR=" + temp_folder.string());
    return environment;
}

void log_office_output(const RunResult& run) {
    if (run.output.empty()) return;
    std::cerr << "tovimo: the office suite said:\n" << run.output;
    if (run.output.back() != '\n') std::cerr << '\n';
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
    if (!program) return Status::failure(std::string(kInstallHint));
    program_ = *program;

    std::error_code ec;
    temp_root_ = options_.temp_root.empty() ? fs::temp_directory_path(ec) : options_.temp_root;
    if (ec) return Status::failure(with_reason("找不到临时文件夹", ec.message()));
    for (auto [folder, prefix] : {std::pair{&profile_dir_, "tovimo-office-profile-"},
                                  std::pair{&work_dir_, "tovimo-print-"}}) {
        std::string pattern = (temp_root_ / prefix).string() + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            const int error = errno;
            return temp_folder_failure(temp_root_, error);
        }
        *folder = pattern;
    }
    return Status::success();
}

Status OfficePrinter::open_workbook(std::string_view path_stem) {
    if (work_dir_.empty()) return Status::failure("办公软件没有启动");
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
        return Status::failure(with_reason("无法打开这个文件", system_reason(EISDIR)));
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
    const auto started = std::chrono::system_clock::now();
    const RunResult run = run_process(program_, arguments, run_options);
    if (run.group_stopped) remove_dead_office_sockets(started);
    fs::remove(copy, ec);

    if (!run.started()) {
        return Status::failure(with_reason("无法启动办公软件", system_reason(run.spawn_error)));
    }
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
    if (pdf_.empty()) return Status::failure("没有打开的文件");
    const bool by_name = !options_.destination.empty();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT,
                                         by_name ? options_.destination.c_str() : nullptr, nullptr);
    if (dest == nullptr) {
        const std::string reason =
            cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE ? cupsLastErrorString() : "";
        // Without a scheduler every destination is missing: say so instead.
        http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(),
                                    1, 10000, nullptr);
        if (http == nullptr) {
            const int error = errno;
            return Status::failure(with_reason("打印服务 CUPS 没有运行", system_reason(error)));
        }
        httpClose(http);
        if (by_name) {
            return Status::failure(with_reason("找不到打印机 " + options_.destination, reason));
        }
        return Status::failure(with_reason("没有默认打印机，请先添加一台打印机", reason));
    }
    const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf_.c_str(), title_.c_str(),
                                   dest->num_options, dest->options);
    const std::string printer = dest->name;
    cupsFreeDests(1, dest);
    if (job <= 0) {
        const bool refusing = cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS;
        return Status::failure(
            with_reason("打印机 " + printer + (refusing ? " 不接受打印任务" : " 拒绝了打印任务"),
                        cupsLastErrorString()));
    }
    job_id_ = job;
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
    return status;
}

}  // namespace tovimo
