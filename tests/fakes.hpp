#pragma once

// Test doubles for the small interfaces the commands work through.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/daying.hpp"
#include "tests/fake_printers.hpp"
#include "worksheet/generation_stamp.hpp"
#include "worksheet/random_source.hpp"
#include "worksheet/spreadsheet_automation.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo::testing {

// The lines of a text, as a box shows them.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A clock that stands still, so that a generation's stamp is known.
class FixedClock : public Clock {
  public:
    GenerationStamp stamp{2026, 12, 30, 17, 45, 9};
    GenerationStamp now() const override {
        ++reads;
        return stamp;
    }
    mutable int reads = 0;
};
inline constexpr std::string_view kFixedMinute = "2026-12-30 17:45";

// A text box that keeps its text, as the window's boxes do.
class FakeTextBox : public TextBox {
  public:
    void empty() override {
        text.clear();
        ++emptied;
    }
    void append(std::string_view utf8_text) override { text += utf8_text; }

    std::string text;
    int emptied = 0;
};

// Records every draw (its range) and answers from a script; draws beyond the
// script answer `fallback` (clamped into the range). A hook may run before
// each draw, to change program state mid-run.
class ScriptedRandom : public RandomSource {
  public:
    struct Request {
        int lo;
        int hi;
    };

    explicit ScriptedRandom(std::vector<int> script = {}, int fallback = -1)
        : script_(script.begin(), script.end()), fallback_(fallback) {}

    int draw(int lo, int hi) override {
        if (before_draw) before_draw(requests.size());
        requests.push_back({lo, hi});
        int value = fallback_ < 0 ? lo : std::clamp(fallback_, lo, hi);
        if (!script_.empty()) {
            value = script_.front();
            script_.pop_front();
        }
        EXPECT_TRUE(lo <= value && value <= hi)
            << "scripted " << value << " outside " << lo << ".." << hi;
        return value;
    }

    std::function<void(std::size_t draw_index)> before_draw;
    std::vector<Request> requests;

  private:
    std::deque<int> script_;
    int fallback_;
};

// Seeded, for statistics in tests only.
class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(unsigned seed) : engine_(seed) {}
    int draw(int lo, int hi) override {
        return std::uniform_int_distribution<int>(lo, hi)(engine_);
    }

  private:
    std::mt19937_64 engine_;
};

// Does everything asked of it; a test overrides the operations it watches.
class AgreeableSpreadsheet : public SpreadsheetAutomation {
  public:
    Status start_instance() override { return ok(); }
    Status add_sheet(SheetId& added) override {
        added = ++sheets;
        return ok();
    }
    Status set_column_width(SheetId, std::string_view, double) override { return ok(); }
    Status set_row_height(SheetId, std::string_view, double) override { return ok(); }
    Status set_page_setup(SheetId, const PageSetup&) override { return ok(); }
    Status write_row(SheetId, std::string_view, const std::vector<std::string>&) override {
        return ok();
    }
    Status write_column(SheetId, std::string_view, const std::vector<std::string>&) override {
        return ok();
    }
    Status clear_range(SheetId, std::string_view) override { return ok(); }
    Status delete_sheet(std::string_view) override { return ok(); }
    Status save_as(std::string_view, const BeforeReplacing& before_replacing) override {
        if (before_replacing) before_replacing();
        return ok();
    }
    Status close_workbook() override { return ok(); }
    Status quit() override { return ok(); }
    Status remove_saved(std::string_view) override { return ok(); }
    Status hold_name(std::string_view) override { return ok(); }
    void release_name() override {}

    int sheets = 1;

  protected:
    static Status ok() { return Status::success(); }
};

// Refuses to start an instance, so a generation ends at once: the test only
// needs to see which command ran.
class RefusingSpreadsheet : public AgreeableSpreadsheet {
  public:
    Status start_instance() override {
        ++starts;
        return Status::failure("no spreadsheet here");
    }
    int starts = 0;
};

}  // namespace tovimo::testing
