// The print command with the real parts: generations saved by the workbook
// writer, their pages written as PDF by the PDF writer, and a CUPS scheduler of
// the tests' own (print_scheduler.sh, started by CTest) whose PDF queue keeps
// every job's document in a known folder. The machine's own printers are never
// touched.

#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.hpp"
#include "core/daying.hpp"
#include "fakes.hpp"
#include "platform/cups_printer.hpp"
#include "platform/output_folder.hpp"
#include "platform/pdf_test_support.hpp"
#include "platform/xlsx_spreadsheet.hpp"
#include "worksheet/generate.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace tovimo {
namespace {

using testing::FakeTextBox;
using testing::SeededRandom;

const std::string kPrinting = "\n文件打印中...（每一张题目都不一样）";
const std::string kFailed = "\n打印失败：";
// The private scheduler: CTest starts it and points CUPS_SERVER at its socket.
const std::string kScheduler = TOVIMO_PRINT_SCHEDULER;
const std::string kSocket = kScheduler + "/cups.sock";
const std::string kJobFolder = kScheduler + "/out";

// Runs a program from an argument list and returns its standard output.
std::string capture(const std::vector<std::string>& command, int* exit_code = nullptr) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (exit_code) *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

void run_or_fail(const std::vector<std::string>& command) {
    int code = 0;
    const std::string out = capture(command, &code);
    ASSERT_EQ(code, 0) << command[0] << " " << (command.size() > 1 ? command[1] : "") << ": "
                       << out;
}

// All CUPS jobs the scheduler remembers, by id.
std::map<int, ipp_jstate_t> all_jobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::map<int, ipp_jstate_t> states;
    for (int i = 0; i < count; ++i) states[jobs[i].id] = jobs[i].state;
    cupsFreeJobs(count, jobs);
    return states;
}

std::set<fs::path> files_in(const fs::path& folder) {
    std::set<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) files.insert(entry.path());
    return files;
}

// The workbook writer, with a record of what each sheet was given.
class RecordingSpreadsheet : public SpreadsheetAutomation {
  public:
    struct Sheet {
        SheetId id = 0;
        std::vector<std::string> header;
        std::map<std::string, std::vector<std::string>> columns;  // by start cell
    };

    Status start_instance() override { return real_.start_instance(); }
    Status add_sheet(SheetId& added) override {
        Status s = real_.add_sheet(added);
        if (s) generated.push_back({added, {}, {}});
        return s;
    }
    Status set_column_width(SheetId sheet, std::string_view range, double width) override {
        return real_.set_column_width(sheet, range, width);
    }
    Status set_row_height(SheetId sheet, std::string_view range, double height) override {
        return real_.set_row_height(sheet, range, height);
    }
    Status set_font_size(SheetId sheet, std::string_view range, double size) override {
        return real_.set_font_size(sheet, range, size);
    }
    Status set_page_setup(SheetId sheet, const PageSetup& setup) override {
        return real_.set_page_setup(sheet, setup);
    }
    Status write_row(SheetId sheet, std::string_view start,
                     const std::vector<std::string>& texts) override {
        find(sheet).header = texts;
        return real_.write_row(sheet, start, texts);
    }
    Status write_column(SheetId sheet, std::string_view start,
                        const std::vector<std::string>& texts) override {
        find(sheet).columns[std::string(start)] = texts;
        return real_.write_column(sheet, start, texts);
    }
    Status clear_range(SheetId sheet, std::string_view range) override {
        return real_.clear_range(sheet, range);
    }
    Status delete_sheet(std::string_view name) override { return real_.delete_sheet(name); }
    Status save_as(std::string_view path_stem, const BeforeReplacing& before) override {
        return real_.save_as(path_stem, before);
    }
    Status close_workbook() override { return real_.close_workbook(); }
    Status quit() override { return real_.quit(); }
    Status remove_saved(std::string_view stem) override { return real_.remove_saved(stem); }
    Status hold_name(std::string_view stem) override { return real_.hold_name(stem); }
    void release_name() override { real_.release_name(); }

    std::vector<Sheet> generated;  // in the order generated

  private:
    Sheet& find(SheetId id) {
        for (auto& s : generated) {
            if (s.id == id) return s;
        }
        ADD_FAILURE() << "write to a sheet never added";
        return generated.emplace_back();
    }

    XlsxSpreadsheet real_;
};

std::string without_blanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// What one printed page must show: the header row, then the problems row by
// row across the four columns, as the page reads from top to bottom.
struct ExpectedPage {
    std::vector<std::string> header;
    std::vector<std::string> problems;
};

ExpectedPage expected_page(const RecordingSpreadsheet::Sheet& sheet) {
    ExpectedPage page{sheet.header, {}};
    for (std::size_t row = 0; row < 50; ++row) {
        for (const char* start : {"A3", "C3", "E3", "G3"}) {
            const auto& column = sheet.columns.at(start);
            if (row < column.size() && !column[row].empty()) {
                page.problems.push_back(without_blanks(column[row]));
            }
        }
    }
    return page;
}

// The pages of a PDF as pdftotext lays them out.
std::vector<std::string> pdf_pages(const fs::path& pdf) {
    const std::string text = capture({"pdftotext", "-layout", pdf.string(), "-"});
    std::vector<std::string> pages;
    std::size_t from = 0;
    for (std::size_t ff; (ff = text.find('\f', from)) != std::string::npos; from = ff + 1) {
        pages.push_back(text.substr(from, ff - from));
    }
    return pages;
}

// Width and height in points of every page, as pdfinfo reads them.
std::vector<std::pair<double, double>> page_sizes(const fs::path& pdf) {
    const std::string info = capture({"pdfinfo", "-f", "1", "-l", "9999", pdf.string()});
    static const std::regex size(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    std::vector<std::pair<double, double>> sizes;
    for (std::sregex_iterator it(info.begin(), info.end(), size), end; it != end; ++it) {
        sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    }
    return sizes;
}

std::vector<std::string> header_of(const std::string& page) {
    std::istringstream lines(page);
    std::string line;
    while (std::getline(lines, line) && line.find_first_not_of(' ') == std::string::npos) {
    }
    std::istringstream words(line);
    std::vector<std::string> header;
    for (std::string w; words >> w;) header.push_back(w);
    return header;
}

std::vector<std::string> problems_of(const std::string& page) {
    // pdftotext drops the blanks between narrow glyphs, so problems are
    // compared without blanks.
    static const std::regex problem(R"(\d+ *[+-] *\d+( *[+-] *\d+)? *=)");
    std::vector<std::string> problems;
    for (std::sregex_iterator it(page.begin(), page.end(), problem), end; it != end; ++it) {
        problems.push_back(without_blanks(it->str()));
    }
    return problems;
}

class PrintTest : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        // Only the private scheduler, whatever the user's own settings say.
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
        const char* server = std::getenv("CUPS_SERVER");
        ASSERT_TRUE(server != nullptr && std::string(server) == kSocket)
            << "run through ctest, which starts the private scheduler (print_scheduler.sh)";
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
        ASSERT_NE(dest, nullptr) << "no default printer on " << kSocket << ": "
                                 << cupsLastErrorString();
        EXPECT_STREQ(dest->name, TOVIMO_TEST_PRINTER);
        cupsFreeDests(1, dest);
    }

    void SetUp() override {
        // Short: the temporary folder's path shows in some failure lines.
        std::string pattern = (fs::temp_directory_path() / "tovimo-pt-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        home_ = root_ / "home";
        temp_root_ = root_ / "t";
        fs::create_directories(home_);
        fs::create_directories(temp_root_);
        const char* old = std::getenv("HOME");
        old_home_ = old ? old : "";
        ::setenv("HOME", home_.c_str(), 1);
        ASSERT_TRUE(ensure_output_folder().ok());

        options_.temp_root = temp_root_;
        const auto jobs = all_jobs();
        last_job_before_ = jobs.empty() ? 0 : jobs.rbegin()->first;
        pdfs_before_ = files_in(kJobFolder);
    }

    void TearDown() override {
        ::setenv("HOME", old_home_.c_str(), 1);
        for (auto it = restore_.rbegin(); it != restore_.rend(); ++it) (*it)();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // One problem-type button press with `sheets` sheets; returns the sheets
    // in tab order (the last generated first).
    std::vector<RecordingSpreadsheet::Sheet> generate(const ProblemType& type, int sheets) {
        state_.var.set(sheets);
        RecordingSpreadsheet spreadsheet;
        FakeTextBox t1;
        FakeTextBox t2;
        SeededRandom random(seed_++);
        GenerateContext context{state_, t1, t2, spreadsheet, random, nullptr, &clock_};
        generate_workbook(type, context);
        EXPECT_EQ(t1.text, confirmation_line(workbook_path_stem(type, state_.tishu)));
        EXPECT_EQ(state_.print_sheets.size(), spreadsheet.generated.size());
        return {spreadsheet.generated.rbegin(), spreadsheet.generated.rend()};
    }

    // One press of the print button; returns the job CUPS accepted, or 0.
    int press() {
        CupsPrinter printer(options_);
        daying(state_, t1_, printer);
        return printer.job_id();
    }

    std::vector<int> new_jobs() const {
        std::vector<int> ids;
        for (const auto& [id, state] : all_jobs()) {
            if (id > last_job_before_) ids.push_back(id);
        }
        return ids;
    }

    // The document the queue's backend received for a job, once CUPS has run
    // the job through its filters and completed it.
    fs::path printed_pdf(int job) const {
        const fs::path file = fs::path(kJobFolder) / ("job_" + std::to_string(job) + ".pdf");
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto jobs = all_jobs();
            const auto it = jobs.find(job);
            if (it != jobs.end() && it->second >= IPP_JSTATE_CANCELED &&
                it->second != IPP_JSTATE_COMPLETED) {
                ADD_FAILURE() << "job " << job << " ended in state " << it->second;
                return {};
            }
            std::error_code ec;
            if (it != jobs.end() && it->second == IPP_JSTATE_COMPLETED && fs::exists(file, ec)) {
                return file;
            }
            std::this_thread::sleep_for(100ms);
        }
        ADD_FAILURE() << "no document for job " << job << " in " << kJobFolder;
        return {};
    }

    // The document as the printer receives it, without the printer-language
    // header the generic PDF printer's job opens with; the job's file goes.
    fs::path received_document(int job) const {
        const fs::path printed = printed_pdf(job);
        if (printed.empty()) return {};
        const std::string job_bytes = testing::file_bytes(printed);
        fs::remove(printed);
        const std::size_t start = job_bytes.find("%PDF-");
        if (start == std::string::npos) {
            ADD_FAILURE() << "job " << job << " holds no PDF";
            return {};
        }
        const fs::path document = root_ / "received.pdf";
        std::ofstream(document, std::ios::binary) << job_bytes.substr(start);
        return document;
    }

    // One page per sheet, in tab order, each with the sheet's header and its
    // problems as they read from top to bottom.
    void expect_printed(int job, const std::vector<RecordingSpreadsheet::Sheet>& tabs) {
        ASSERT_GT(job, 0);
        const fs::path printed = printed_pdf(job);
        ASSERT_FALSE(printed.empty());
        const auto pages = pdf_pages(printed);
        const auto sizes = page_sizes(printed);
        fs::remove(printed);  // printed and checked: keeps the job folder small
        ASSERT_EQ(pages.size(), tabs.size()) << "one page per sheet";
        ASSERT_EQ(sizes.size(), tabs.size());
        for (const auto& [width, height] : sizes) {
            EXPECT_NEAR(width, 595.28, 1.0) << "A4";
            EXPECT_NEAR(height, 841.89, 1.0) << "A4";
        }
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const ExpectedPage expected = expected_page(tabs[i]);
            EXPECT_EQ(header_of(pages[i]), expected.header) << "page " << i + 1;
            EXPECT_EQ(problems_of(pages[i]), expected.problems) << "page " << i + 1;
        }
    }

    void expect_nothing_left() const {
        EXPECT_TRUE(fs::is_empty(temp_root_)) << "temporary files left in " << temp_root_;
    }

    void expect_nothing_printed() const {
        EXPECT_EQ(new_jobs(), std::vector<int>{});
        EXPECT_EQ(files_in(kJobFolder), pdfs_before_);
    }

    std::string confirmation() const { return confirmation_line(state_.readyfor_print); }

    ProgramState state_;
    FakeTextBox t1_;
    CupsPrinterOptions options_;
    fs::path root_, home_, temp_root_;
    std::string old_home_;
    int last_job_before_ = 0;
    std::set<fs::path> pdfs_before_;
    unsigned seed_ = 20240901;
    testing::FixedClock clock_;
    std::vector<std::function<void()>> restore_;
    // Run as soon as the press has ended, before anything is checked: the
    // checks ask the private scheduler.
    std::vector<std::function<void()>> after_press_;
};

TEST_F(PrintTest, PrintsEverySheetInTabOrderAsOneJob) {
    const auto tabs = generate(catalogue::in10_jia, 3);
    ASSERT_EQ(tabs.size(), 3u);

    const int job = press();

    EXPECT_EQ(t1_.text, confirmation() + kPrinting);
    expect_printed(job, tabs);
    EXPECT_EQ(new_jobs(), std::vector<int>{job});
    expect_nothing_left();
}

// The page the printer receives, drawn: every character whole, every word
// with its ink, the header's Chinese included.
TEST_F(PrintTest, ThePrintedPagesAreWholeOnPaper) {
    generate(catalogue::yushu_chu, 2);
    const int job = press();
    ASSERT_GT(job, 0);
    const fs::path document = received_document(job);
    ASSERT_FALSE(document.empty());
    testing::expect_whole_on_paper({document}, {document.string()});
}

// The printed page's foot, as the PDF's: each sheet's place, the count and
// the generation's minute, centred in 9 pt.
TEST_F(PrintTest, EveryPrintedPageSaysItsPlaceAndTheGenerationsMinuteAtItsFoot) {
    generate(catalogue::in10_jia, 3);
    const int job = press();
    ASSERT_GT(job, 0);
    const fs::path document = received_document(job);
    ASSERT_FALSE(document.empty());
    std::map<int, std::vector<testing::PdfWord>> feet;
    for (const testing::PdfWord& word : testing::pdf_words(document))
        if (word.y_min > 800) feet[word.page].push_back(word);
    ASSERT_EQ(feet.size(), 3u);
    for (const auto& [page, words] : feet) {
        SCOPED_TRACE("page " + std::to_string(page + 1));
        std::string text;
        for (const testing::PdfWord& word : words) {
            text += (text.empty() ? "" : " ") + word.text;
            EXPECT_GE(word.y_max - word.y_min, 8.9) << word.text;
            EXPECT_LE(word.y_max - word.y_min, 10.6) << word.text << ": about 9 pt";
        }
        EXPECT_EQ(text, "第 " + std::to_string(page + 1) + " 张 / 共 3 张 " +
                            std::string(testing::kFixedMinute));
        EXPECT_NEAR(words.front().x + words.back().x_max, 595.276, 1.0) << "centred";
    }
}

TEST_F(PrintTest, PressingTwicePrintsTheSameSheetsTwice) {
    const auto tabs = generate(catalogue::in20_jinweijia, 1);

    const int first = press();
    const std::string after_first = t1_.text;
    const int second = press();

    EXPECT_EQ(after_first, confirmation() + kPrinting);
    EXPECT_EQ(t1_.text, after_first);
    EXPECT_NE(first, second);
    expect_printed(first, tabs);
    expect_printed(second, tabs);
    expect_nothing_left();
}

TEST_F(PrintTest, AfterTwoGenerationsTheSecondIsPrinted) {
    generate(catalogue::in10_jia, 2);
    const auto second = generate(catalogue::in10_jian, 1);
    ASSERT_EQ(state_.readyfor_print, workbook_path_stem(catalogue::in10_jian, 100));

    const int job = press();

    EXPECT_EQ(t1_.text, confirmation() + kPrinting);
    expect_printed(job, second);
    expect_nothing_left();
}

// The pages are the generation's own: the workbook file, or whatever stands
// at its path since, plays no part.
struct WorkbookGoneRow {
    const char* name;
    std::function<void(const fs::path& workbook)> arrange;
};

class WorkbookGone : public PrintTest, public ::testing::WithParamInterface<WorkbookGoneRow> {};

void PrintTo(const WorkbookGoneRow& row, std::ostream* os) { *os << row.name; }

TEST_P(WorkbookGone, TheSavedGenerationIsPrintedStill) {
    const auto tabs = generate(catalogue::in10_jia, 2);
    GetParam().arrange(workbook_file(state_.readyfor_print));

    const int job = press();

    EXPECT_EQ(t1_.text, confirmation() + kPrinting);
    expect_printed(job, tabs);
    expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(
    Workbook, WorkbookGone,
    ::testing::Values(WorkbookGoneRow{"Removed",
                                      [](const fs::path& file) { ASSERT_TRUE(fs::remove(file)); }},
                      WorkbookGoneRow{"FifoInItsPlace",
                                      [](const fs::path& file) {
                                          ASSERT_TRUE(fs::remove(file));
                                          ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
                                      }},
                      WorkbookGoneRow{"FolderInItsPlace",
                                      [](const fs::path& file) {
                                          ASSERT_TRUE(fs::remove(file));
                                          ASSERT_TRUE(fs::create_directory(file));
                                      }}),
    [](const ::testing::TestParamInfo<WorkbookGoneRow>& info) {
        return std::string(info.param.name);
    });

// Display columns of a UTF-8 line, Chinese characters and full-width
// punctuation taking two, as the status box shows them.
std::size_t columns(const std::string& line) {
    std::size_t width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line[i]);
        if ((byte & 0xC0) == 0x80) continue;  // continuation byte
        width += byte >= 0xE0 ? 2 : 1;
    }
    return width;
}

// A failing print: what t1 shows after the confirmation line.
struct FailureRow {
    const char* name;
    std::function<void(PrintTest&)> arrange;
    // What follows "打印失败：", whole or its start; TEMP stands for the
    // temporary folder (the system's reason after it is shortened to fit
    // when the folder's path is long).
    std::string reason;
    bool whole = false;
    bool needs_root = false;  // mounts a small file system
    // The system's reason, where the line has room for it whole.
    std::string system_reason = {};
    // A piece the line must hold besides: the end of a shortened path.
    std::string also_says = {};
    // At most this long for the whole press, when set.
    std::chrono::seconds within = {};
};

class PrintFailure : public PrintTest, public ::testing::WithParamInterface<FailureRow> {};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

TEST_P(PrintFailure, SaysWhyInOneLinePrintsNothingAndLeavesNothingBehind) {
    const FailureRow& row = GetParam();
    if (row.needs_root && ::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    generate(catalogue::in10_jia, 1);
    row.arrange(*this);

    const auto pressed = std::chrono::steady_clock::now();
    const int job = press();
    const auto took = std::chrono::steady_clock::now() - pressed;
    for (const auto& undo : after_press_) undo();

    EXPECT_EQ(job, 0);
    std::string reason = row.reason;
    if (const auto at = reason.find("TEMP"); at != std::string::npos) {
        reason.replace(at, 4, temp_root_.string());
    }
    const std::string expected = confirmation() + kFailed + reason;
    if (row.whole) {
        EXPECT_EQ(t1_.text, expected);
    } else {
        EXPECT_EQ(t1_.text.substr(0, expected.size()), expected) << t1_.text;
    }
    ASSERT_EQ(std::count(t1_.text.begin(), t1_.text.end(), '\n'), 1) << t1_.text;
    const std::string failure_line = t1_.text.substr(t1_.text.find('\n') + 1);
    EXPECT_LE(columns(failure_line), 88u) << failure_line;
    if (!row.system_reason.empty() && failure_line.find("...") == std::string::npos) {
        EXPECT_NE(failure_line.find("（" + row.system_reason + "）"), std::string::npos)
            << failure_line;
    }
    if (!row.also_says.empty()) {
        EXPECT_NE(failure_line.find(row.also_says), std::string::npos) << failure_line;
    }
    if (row.within != std::chrono::seconds{}) {
        EXPECT_LT(took, row.within);
    }
    expect_nothing_printed();
    expect_nothing_left();
}

// A print service that takes connections and never answers: a socket that
// listens and is never read. Closed by `close`.
int silent_print_service(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd, 64), 0);
    cupsSetServer(path.c_str());
    return fd;
}

void silent_print_service(PrintTest& f) {
    const int fd = silent_print_service(f.root_ / "silent.sock");
    f.after_press_.push_back([fd] {
        cupsSetServer(nullptr);
        ::close(fd);
    });
}

// The temporary folder inside a small file system of its own, unmounted at the
// end; returns the file system's top folder.
fs::path mount_temp_folder(PrintTest& f, const std::string& options) {
    const fs::path top = f.root_ / "fs";
    fs::create_directories(top);
    run_or_fail({"mount", "-t", "tmpfs", "-o", options, "tovimo-test", top.string()});
    f.restore_.push_back([top] { run_or_fail({"umount", top.string()}); });
    f.temp_root_ = top / "t";
    fs::create_directories(f.temp_root_);
    f.options_.temp_root = f.temp_root_;
    return top;
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, PrintFailure,
    ::testing::Values(
        FailureRow{"TemporaryFolderMissing",
                   [](PrintTest& f) { f.options_.temp_root = f.temp_root_ / "gone"; },
                   "无法使用临时文件夹 TEMP/gone（", false, false, "No such file or directory"},
        FailureRow{"TemporaryFolderFull",
                   [](PrintTest& f) {
                       const fs::path top = mount_temp_folder(f, "size=64k,mode=0700");
                       std::ofstream fill(top / "fill", std::ios::binary);
                       const std::string block(4096, 'x');
                       while (fill.write(block.data(), block.size())) {
                       }
                   },
                   "临时文件夹 TEMP 空间不足（", false, true, "No space left on device"},
        FailureRow{"TemporaryFolderTooSmallForThePdf",
                   // Room for the folder, not for the PDF with its fonts.
                   [](PrintTest& f) { mount_temp_folder(f, "size=12k,mode=0700"); },
                   "临时文件夹 TEMP 空间不足（", false, true, "No space left on device"},
        FailureRow{"TemporaryFolderReadOnly",
                   [](PrintTest& f) {
                       if (::geteuid() == 0) {
                           const fs::path top = mount_temp_folder(f, "size=64k,mode=0700");
                           run_or_fail({"mount", "-o", "remount,ro", top.string()});
                       } else {
                           fs::permissions(f.temp_root_,
                                           fs::perms::owner_read | fs::perms::owner_exec);
                           f.restore_.push_back(
                               [&f] { fs::permissions(f.temp_root_, fs::perms::owner_all); });
                       }
                   },
                   "临时文件夹 TEMP 不能写入（"},
        FailureRow{"NoDefaultPrinter",
                   [](PrintTest& f) {
                       run_or_fail({"lpadmin", "-x", TOVIMO_TEST_PRINTER});
                       f.restore_.push_back([] {
                           run_or_fail({"bash", TOVIMO_PRINT_SCHEDULER_SCRIPT, "queue",
                                        TOVIMO_PRINT_SCHEDULER});
                       });
                   },
                   "没有默认打印机，请先添加一台打印机"},
        FailureRow{"NamedPrinterMissing",
                   [](PrintTest& f) { f.options_.destination = "tovimo-no-such-printer"; },
                   "找不到打印机 tovimo-no-such-printer"},
        FailureRow{"PrinterRefusesJobs",
                   [](PrintTest& f) {
                       run_or_fail({"cupsreject", TOVIMO_TEST_PRINTER});
                       f.restore_.push_back([] {
                           run_or_fail({"cupsaccept", TOVIMO_TEST_PRINTER});
                       });
                   },
                   "打印机 " TOVIMO_TEST_PRINTER " 不接受打印任务（"},
        FailureRow{"PrintServiceNeverAnswers",
                   [](PrintTest& f) { silent_print_service(f); },
                   "打印服务 CUPS 在15秒内没有回应，请重新启动电脑后再试",
                   true,
                   false,
                   {},
                   {},
                   std::chrono::seconds(20)},
        FailureRow{"PrintServiceSocketMissing",
                   [](PrintTest& f) {
                       ::setenv("CUPS_SERVER", (f.root_ / "missing.sock").c_str(), 1);
                       cupsSetServer(nullptr);
                       f.after_press_.push_back([] {
                           ::setenv("CUPS_SERVER", kSocket.c_str(), 1);
                           cupsSetServer(nullptr);
                       });
                   },
                   "打印服务 CUPS 没有运行（No such file or directory）", true},
        FailureRow{"LongTemporaryFolderPath",
                   [](PrintTest& f) {
                       f.options_.temp_root = f.temp_root_ / std::string(60, 'x') /
                                              "临时文件夹的名字很长很长" / "last-folder";
                   },
                   "无法使用临时文件夹 ", false, false, "No such file or directory",
                   "/last-folder（No such file or directory）"},
        FailureRow{"LongPrinterNameMissing",
                   [](PrintTest& f) { f.options_.destination = "tovimo-" + std::string(63, 'p'); },
                   "找不到打印机 tovimo-p",
                   false,
                   false,
                   {},
                   "…ppp"},
        FailureRow{"PrintServiceNotRunning",
                   [](PrintTest& f) {
                       cupsSetServer((f.root_ / "no-scheduler.sock").c_str());
                       f.restore_.push_back([] { cupsSetServer(nullptr); });
                   },
                   "打印服务 CUPS 没有运行（"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

// A paused printer takes the job and holds it: the line says it prints, and
// the next says the printer is paused and the job waits in its queue. A long
// printer name is shortened to keep that line in the box.
struct PausedRow {
    const char* name;
    std::string printer;  // empty: the test printer
};

class PausedPrinter : public PrintTest, public ::testing::WithParamInterface<PausedRow> {};

void PrintTo(const PausedRow& row, std::ostream* os) { *os << row.name; }

TEST_P(PausedPrinter, SaysTheJobWaitsInTheQueue) {
    std::string printer = GetParam().printer;
    if (printer.empty()) {
        printer = TOVIMO_TEST_PRINTER;
    } else {
        run_or_fail({"lpadmin", "-p", printer, "-v",
                     "tovimo-capture:" + fs::canonical(kJobFolder).string(), "-P",
                     "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd", "-E"});
        restore_.push_back([printer] { run_or_fail({"lpadmin", "-x", printer}); });
        options_.destination = printer;
    }
    run_or_fail({"cupsdisable", printer});
    restore_.push_back([printer] { run_or_fail({"cupsenable", printer}); });
    generate(catalogue::in10_jia, 1);

    const int job = press();

    ASSERT_GT(job, 0) << t1_.text;
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 1);
    const std::string expected = confirmation() + kPrinting + "\n打印机 ";
    ASSERT_EQ(t1_.text.substr(0, expected.size()), expected) << t1_.text;
    const std::string note = t1_.text.substr(t1_.text.rfind('\n') + 1);
    EXPECT_TRUE(note.ends_with(" 已暂停，打印任务在队列中等待，请在打印机设置中恢复打印")) << note;
    EXPECT_LE(columns(note), 90u) << note;
    if (columns(printer) <= 20) {
        EXPECT_NE(note.find(" " + printer + " "), std::string::npos) << note;
    } else {
        EXPECT_NE(note.find("…"), std::string::npos) << note;
    }
    expect_nothing_left();
}

INSTANTIATE_TEST_SUITE_P(
    Printers, PausedPrinter,
    ::testing::Values(PausedRow{"TestPrinter", ""},
                      PausedRow{"SeventyCharacterName", "tovimo-" + std::string(63, 'q')}),
    [](const ::testing::TestParamInfo<PausedRow>& info) { return std::string(info.param.name); });

// A relative TMPDIR names a folder under the working folder: it is used as
// that absolute folder.
TEST_F(PrintTest, RelativeTemporaryFolderIsTakenAsAnAbsoluteOne) {
    const auto tabs = generate(catalogue::in10_jia, 1);
    options_.temp_root.clear();
    const fs::path before = fs::current_path();
    const char* old = std::getenv("TMPDIR");
    const std::string old_tmpdir = old ? old : "";
    fs::current_path(root_);
    ::setenv("TMPDIR", "t", 1);

    const int job = press();

    if (old) {
        ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
    } else {
        ::unsetenv("TMPDIR");
    }
    fs::current_path(before);
    EXPECT_EQ(t1_.text, confirmation() + kPrinting);
    expect_printed(job, tabs);
    expect_nothing_left();
}

// TERM, INT or HUP during a print, its PDF written and the print service not
// answering yet, remove the print's folder before the program ends as the
// signal says. The print runs on a thread of its own, as in the window.
class InterruptedPrint : public PrintTest, public ::testing::WithParamInterface<int> {};

TEST_P(InterruptedPrint, LeavesNothingBehind) {
    const int signal = GetParam();
    generate(catalogue::in10_jia, 1);
    const fs::path silent_socket = root_ / "silent.sock";
    const int silent = silent_print_service(silent_socket);
    cupsSetServer(nullptr);

    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
        // CUPS keeps its server per thread; a new thread takes it from here.
        ::setenv("CUPS_SERVER", silent_socket.c_str(), 1);
        std::thread([this] {
            CupsPrinter printer(options_);
            daying(state_, t1_, printer);
        }).join();
        ::_exit(0);
    }
    // The PDF stands in the print's folder while it waits for the service.
    auto written = [this] {
        for (const auto& folder : files_in(temp_root_)) {
            if (fs::exists(folder / "print.pdf")) return true;
        }
        return false;
    };
    for (int i = 0; i < 3000 && !written(); ++i) std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(written()) << "the print never wrote its PDF";
    std::this_thread::sleep_for(100ms);

    ::kill(program, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ::close(silent);

    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
        << "the program ends as the signal says; status " << status;
    if (signal == SIGKILL) {
        // Nothing runs on KILL: the folder stays until the next start.
        EXPECT_FALSE(fs::is_empty(temp_root_));
        const CupsPrinter next_start(options_);
    }
    EXPECT_TRUE(fs::is_empty(temp_root_)) << "temporary files left in " << temp_root_;
    expect_nothing_printed();
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedPrint,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGKILL),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// A print folder that no living print holds is a killed one's, and goes at
// the next print; one a print holds stays, as does anything else there.
TEST_F(PrintTest, AStalePrintFolderGoesAtTheNextPrintAndALiveOneStays) {
    for (const char* name : {"tovimo-print-Stale1", "tovimo-print-Live12", "other"}) {
        fs::create_directories(temp_root_ / name);
        std::ofstream(temp_root_ / name / "print.pdf") << "%PDF-1.4 a pupil's sheets";
    }
    const int live = ::open((temp_root_ / "tovimo-print-Live12").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    const auto tabs = generate(catalogue::in10_jia, 1);
    expect_printed(press(), tabs);
    ::close(live);

    EXPECT_EQ(files_in(temp_root_),
              (std::set<fs::path>{temp_root_ / "other", temp_root_ / "tovimo-print-Live12"}));
}

TEST_F(PrintTest, BeforeAnyGenerationOnlyAsksForOne) {
    // Workbooks of an earlier run lying in the output folder change nothing.
    generate(catalogue::in10_jia, 1);
    state_.readyfor_print.clear();
    state_.print_sheets.clear();

    const int job = press();

    EXPECT_EQ(job, 0);
    EXPECT_EQ(t1_.text, "请先点击题目按钮，待文件生成后再点打印按钮!!!");
    expect_nothing_printed();
    expect_nothing_left();
}

}  // namespace
}  // namespace tovimo
