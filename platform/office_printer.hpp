#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/daying.hpp"

namespace tovimo {

// Where OfficePrinter looks and how long it waits. The defaults are what the
// program uses; tests point them elsewhere.
struct OfficePrinterOptions {
    // Folders to search for the office suite, ':'-separated; unset: $PATH.
    std::optional<std::string> search_path;
    // Names of the office suite's program, tried in this order.
    std::vector<std::string> programs = {"soffice", "libreoffice"};
    // The longest the office suite may take to turn the workbook into PDF.
    std::chrono::milliseconds timeout = std::chrono::seconds(120);
    // CUPS destination; empty: the default printer.
    std::string destination;
    // Where the private profile and work folders are made; empty: the system's
    // temporary folder.
    std::filesystem::path temp_root;
};

// Prints a saved workbook through the installed office suite and CUPS.
//
// The office suite runs headless on a private, throw-away profile, so a
// running office session of the user neither takes the job over nor is shut
// down by it. It turns a copy of the workbook into a PDF of every sheet in a
// private folder; that PDF goes to the CUPS destination with the printer's
// default settings. quit() removes both folders; the destructor does too.
//
// Each failure says its real cause in a short Chinese line, with the system's
// reason where there is one: the office suite missing (and what to install),
// the workbook missing, the temporary folder full or not writable, the office
// suite failing or overrunning, no printer, a printer refusing jobs. What the
// office suite itself printed goes to standard error.
class OfficePrinter final : public WorkbookPrinter {
  public:
    OfficePrinter();
    explicit OfficePrinter(OfficePrinterOptions options);
    ~OfficePrinter() override;
    OfficePrinter(const OfficePrinter&) = delete;
    OfficePrinter& operator=(const OfficePrinter&) = delete;

    Status start_application() override;
    Status open_workbook(std::string_view path_stem) override;
    Status print_out() override;
    Status close_workbook() override;
    Status quit() override;

    // The CUPS job of the last print_out that was accepted, or 0.
    int job_id() const { return job_id_; }

  private:
    OfficePrinterOptions options_;
    std::filesystem::path program_;
    std::filesystem::path temp_root_;
    std::filesystem::path profile_dir_;
    std::filesystem::path work_dir_;
    std::filesystem::path pdf_;
    std::string title_;
    int job_id_ = 0;
};

}  // namespace tovimo
