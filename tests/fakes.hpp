#pragma once

// Test doubles for the small interfaces the commands work through.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "worksheet/random_source.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo::testing {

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

}  // namespace tovimo::testing
