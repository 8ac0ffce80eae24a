#pragma once

// An answer key line checked against its problem the way a teacher would:
// the sum must be right, and with the answers taken out again it must read as
// the problem does. Works on the texts alone, independent of the engine.

#include <regex>
#include <string>

namespace tovimo::testing {

// Empty when `key` is a right answer to `problem`; otherwise what is wrong.
inline std::string key_mismatch(const std::string& problem, const std::string& key) {
    // Two or three terms, one of them maybe in brackets (the blank, filled in),
    // then " = " and the result.
    static const std::regex kKey(
        R"(^(\(?)(\d+)(\)?) ([+-]) (\(?)(\d+)(\)?)(?: ([+-]) (\(?)(\d+)(\)?))? = (\d+)$)");
    std::smatch m;
    if (!std::regex_match(key, m, kKey)) return "not a worked problem: \"" + key + "\"";

    const bool three = m[10].matched;
    int brackets = 0;
    for (int term = 0; term < (three ? 3 : 2); ++term) {
        const bool open = m[1 + 4 * term].length() == 1;
        const bool close = m[3 + 4 * term].length() == 1;
        if (open != close) return "unbalanced brackets in \"" + key + "\"";
        brackets += open ? 1 : 0;
    }
    if (brackets > 1) return "more than one filled blank in \"" + key + "\"";

    // Left to right: a - b + c is (a - b) + c.
    long value = std::stol(m[2]);
    value = m[4] == "+" ? value + std::stol(m[6]) : value - std::stol(m[6]);
    if (three) value = m[8] == "+" ? value + std::stol(m[10]) : value - std::stol(m[10]);
    if (value != std::stol(m[12]) || value < 0) {
        return "wrong result in \"" + key + "\": " + std::to_string(value);
    }

    // The problem as the key says it was: the filled blank emptied again, and
    // the result shown only by a one-blank problem.
    static const std::regex kFilled(R"(\(\d+\))");
    std::string expected = std::regex_replace(key, kFilled, "(  )");
    const bool shows_result = brackets == 1 && !three;
    if (!shows_result) expected.erase(expected.rfind(" = ") + 3);
    if (expected != problem) {
        return "key \"" + key + "\" does not belong to problem \"" + problem + "\"";
    }
    return "";
}

}  // namespace tovimo::testing
