#pragma once

#include <atomic>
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
    // temporary folder (made absolute when TMPDIR is relative).
    std::filesystem::path temp_root;
    // The longest the print service may leave a request unanswered.
    std::chrono::milliseconds answer_timeout = std::chrono::seconds(15);
};

// Prints a saved workbook through the installed office suite and CUPS.
//
// The office suite runs headless on a private, throw-away profile, so a
// running office session of the user neither takes the job over nor is shut
// down by it. It turns a copy of the workbook into a PDF of every sheet in a
// private folder; that PDF goes to the CUPS destination with the printer's
// default settings. quit() removes both folders; the destructor does too.
//
// From start_application to quit, TERM, INT or HUP (where the program leaves
// them to end it) first kill the office suite's process group and remove both
// folders; the signal then ends the program as it would have. Killed outright,
// the program takes the office suite with it (see run_process).
//
// Each failure says its real cause in a short Chinese line, with the system's
// reason where there is one: the office suite missing (and what to install),
// the workbook missing, the temporary folder full or not writable, the office
// suite failing or overrunning, no printer, a printer refusing jobs, a print
// service that is missing or does not answer. Every line fits the status box,
// long paths and printer names shortened in the middle. What the office suite
// itself printed goes to standard error.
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
    std::string print_note() const override { return note_; }
    void stop() override;

    // The CUPS job of the last print_out that was accepted, or 0.
    int job_id() const { return job_id_; }

    // A slot in the table that the signal handler tidies up from.
    struct SignalWatch;

  private:
    void release_watch();

    OfficePrinterOptions options_;
    std::filesystem::path program_;
    std::filesystem::path temp_root_;
    std::filesystem::path profile_dir_;
    std::filesystem::path work_dir_;
    std::filesystem::path pdf_;
    std::string title_;
    std::string note_;
    int job_id_ = 0;
    SignalWatch* watch_ = nullptr;
    std::atomic<int> unwatched_group_{0};  // when every slot is taken
    std::atomic<bool> stopped_{false};
    int stop_fd_ = -1;  // becomes readable once stop() has been called
};

}  // namespace tovimo
