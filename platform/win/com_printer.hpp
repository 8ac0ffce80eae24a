#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/daying.hpp"

namespace tovimo {

// How the pages print when no spreadsheet program can: on the default
// printer, whose name it gives.
using PagesPrinter = std::function<Status(const std::vector<PrintedPage>& pages,
                                          const std::string& title, std::string& printer)>;

// Prints a saved workbook through the spreadsheet program installed on the PC,
// Microsoft Excel or the WPS spreadsheet, by COM automation with late binding
// (IDispatch by name), so no type library of either is needed at build time.
//
// start_application creates a new instance of "Excel.Application", or where
// Excel is not installed of WPS's "KET.Application" then "ET.Application", and
// hides it with its dialogs turned off, so nothing can wait unseen for a click;
// WPS lacks some of these settings, and the print goes on without them. Where
// COM takes none of the names, the classes the registry holds for them, the
// user's and the machine's, are created as programs of their own; a class with
// no program to start is used where it already runs (the running object
// table). An instance that comes up holding workbooks, or that was already
// running, is the user's own program: it is used as it is and never hidden or
// quit, so their open work stays untouched.
//
// Every COM call runs on a thread of this printer's own (its own apartment);
// each step waits there for its result. A step that takes longer than
// `step_limit` fails, and the instance we started, which hangs, is ended.
// quit(), and failing that the destructor, quits the instance and releases
// every object.
//
// When no spreadsheet program can be started, or it fails before it prints
// (it cannot open the workbook, which may have been removed since), the pages
// print without it through `fallback` (GDI, print_pages_gdi). The outcome's
// note says which way it printed.
class ComPrinter final : public WorkbookPrinter {
  public:
    explicit ComPrinter(std::chrono::milliseconds step_limit = std::chrono::minutes(2),
                        PagesPrinter fallback = {});
    ~ComPrinter() override;
    ComPrinter(const ComPrinter&) = delete;
    ComPrinter& operator=(const ComPrinter&) = delete;

    PrintOutcome print(const PrintJob& job) override;

  private:
    Status start_application();
    // Opens path_stem + ".xlsx", the file the workbook writer saved.
    Status open_workbook(std::string_view path_stem);
    Status print_out();
    Status close_workbook();
    Status quit();
    // The pages through the fallback, after the program could not print them.
    PrintOutcome print_without_program(const PrintJob& job, bool none_installed);

    PagesPrinter fallback_;
    std::string shown_;  // the program that printed, as a teacher knows it

    class Apartment;
    struct Session;
    std::unique_ptr<Session> session_;      // touched on the apartment's thread only
    std::unique_ptr<Apartment> apartment_;  // declared last: stops first
};

}  // namespace tovimo
