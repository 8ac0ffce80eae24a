#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/daying.hpp"
#include "platform/page_fonts.hpp"

namespace tovimo {

// Makes the PDF of pages, in memory; a failure says why.
using PdfRender = std::function<Status(const std::vector<PrintedPage>& pages, std::string& bytes)>;

// Where CupsPrinter writes and how long it waits. The defaults are what the
// program uses; tests point them elsewhere.
struct CupsPrinterOptions {
    // CUPS destination; empty: the default printer.
    std::string destination;
    // Where the private folder of the PDF is made; empty: the system's
    // temporary folder.
    std::filesystem::path temp_root;
    // The longest the print service may leave a request unanswered.
    std::chrono::milliseconds answer_timeout = std::chrono::seconds(15);
    // How the pages become a PDF; unset: the PDF writer's, with the fonts
    // the system has.
    PdfRender render;
};

// Prints pages through CUPS: the PDF writer makes them one PDF, one A4 page per
// sheet, written in a private folder in the temporary folder, which goes to the
// CUPS destination as one job with the printer's default settings. The folder is removed
// before print() returns.
//
// During a print, TERM, INT or HUP (where the program leaves them to end it)
// first remove the folder; the signal then ends the program as it would have.
// A print holds its folder (flock) while it lasts: a folder of the user's
// that no living print holds is one a KILL or a power cut left, and goes when
// a printer is made (at start-up) and at the next print.
//
// Each failure says its real cause in a short Chinese line, with the system's
// reason where there is one: the temporary folder full or not writable, no
// printer, a printer refusing jobs, a print service that is missing or does
// not answer. Every line fits the status box, long paths and printer names
// shortened in the middle. A paused printer takes the job and holds it: the
// outcome's note says so.
class CupsPrinter final : public WorkbookPrinter {
  public:
    CupsPrinter();
    explicit CupsPrinter(CupsPrinterOptions options);
    ~CupsPrinter() override;
    CupsPrinter(const CupsPrinter&) = delete;
    CupsPrinter& operator=(const CupsPrinter&) = delete;

    PrintOutcome print(const PrintJob& job) override;
    void stop() override { stopped_.store(true); }

    // The CUPS job of the last print that was accepted, or 0.
    int job_id() const { return job_id_; }

    // A slot in the table that the signal handler tidies up from.
    struct SignalWatch;

  private:
    Status render(const std::vector<PrintedPage>& pages, std::string& bytes);
    Status submit(const std::filesystem::path& pdf, const std::string& title, std::string& note);

    CupsPrinterOptions options_;
    std::optional<PageFonts> fonts_;  // looked up at the first print
    int job_id_ = 0;
    std::atomic<bool> stopped_{false};
};

}  // namespace tovimo
