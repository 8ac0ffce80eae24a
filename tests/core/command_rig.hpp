#pragma once

// A fixture for running the window's commands with nothing behind them: the
// spreadsheet refuses to start and the printer prints nothing, so a test sees
// which command ran and what t1 says.

#include <gtest/gtest.h>

#include "core/window_layout.hpp"
#include "fakes.hpp"

namespace tovimo::testing {

class CommandRig : public ::testing::Test {
  protected:
    ProgramState state;
    FakeTextBox t1, t2;
    RefusingSpreadsheet spreadsheet;
    ScriptedRandom random;
    RefusingPrinter printer;
    GenerateContext generate{state, t1, t2, spreadsheet, random};
    CommandContext context{generate, printer};
};

}  // namespace tovimo::testing
