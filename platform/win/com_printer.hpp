#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "core/daying.hpp"

namespace tovimo {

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
class ComPrinter final : public WorkbookPrinter {
  public:
    explicit ComPrinter(std::chrono::milliseconds step_limit = std::chrono::minutes(2));
    ~ComPrinter() override;
    ComPrinter(const ComPrinter&) = delete;
    ComPrinter& operator=(const ComPrinter&) = delete;

    Status start_application() override;
    // Opens path_stem + ".xlsx", the file the workbook writer saved.
    Status open_workbook(std::string_view path_stem) override;
    Status print_out() override;
    Status close_workbook() override;
    Status quit() override;

  private:
    class Apartment;
    struct Session;
    std::unique_ptr<Session> session_;      // touched on the apartment's thread only
    std::unique_ptr<Apartment> apartment_;  // declared last: stops first
};

}  // namespace tovimo
