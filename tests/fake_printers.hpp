#pragma once

// Printers for tests, without GoogleTest, so that the Qt tests share them too.

#include "core/daying.hpp"

namespace tovimo::testing {

// Prints every job it is given, and counts them.
class CountingPrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob&) override {
        ++steps;
        return {true, Status::success(), {}};
    }
    int steps = 0;
};

// A printer that prints nothing: the print command says why and ends.
class RefusingPrinter : public WorkbookPrinter {
  public:
    PrintOutcome print(const PrintJob&) override {
        return {false, Status::failure("no printer here"), {}};
    }
};

}  // namespace tovimo::testing
