#pragma once

// Reading a written PDF back with poppler's tools, an independent reader:
// page count and size (pdfinfo), fonts (pdffonts) and every word with its
// box (pdftotext -bbox).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "layout/page_faces.hpp"
#include "layout/printed_page.hpp"
#include "platform/workbook_test_support.hpp"

namespace tovimo::testing {

struct PdfWord {
    int page = 0;  // from 0
    double x = 0;
    double y_max = 0;  // the lower edge of the word's box, down from the top
    std::string text;
    double x_max = 0;
    double y_min = 0;  // the upper edge
};

inline std::vector<PdfWord> pdf_words(const fs::path& pdf) {
    const CommandResult result =
        run_command("pdftotext -bbox " + shell_quoted(pdf.string()) + " - 2>/dev/null");
    std::vector<PdfWord> words;
    int page = -1;
    const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::istringstream lines(result.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("<page ") != std::string::npos) ++page;
        std::smatch m;
        if (std::regex_search(line, m, word)) {
            words.push_back(
                {page, std::stod(m[1]), std::stod(m[4]), m[5], std::stod(m[3]), std::stod(m[2])});
        }
    }
    return words;
}

// The words a reader finds on a page: the texts split at blanks, runs that
// touch joined, each with where it starts and its baseline.
struct ExpectedWord {
    double x = 0;
    double baseline = 0;
    double descent = 0;  // of the face the word ends in, in points
    std::string text;
};

inline std::vector<ExpectedWord> expected_words(const PrintedPage& page) {
    // The faces' descenders as their font files give them: Carlito 0.25 em,
    // WenQuanYi Micro Hei 0.235 em.
    auto descent = [](PageFace face, double size) {
        return (face == PageFace::latin ? 0.25 : 0.235) * size;
    };
    std::vector<ExpectedWord> words;
    double end_of_last = -1;
    for (const PageText& text : page.texts) {
        const std::string& s = text.text;
        for (std::size_t at = 0; at < s.size();) {
            std::size_t blank = s.find(' ', at);
            if (blank == std::string::npos) blank = s.size();
            if (blank > at) {
                const double x =
                    text.x + text_advance(std::string_view(s).substr(0, at), text.size);
                const double d = descent(text.face, text.size);
                if (at == 0 && !words.empty() && std::abs(x - end_of_last) < 0.01) {
                    words.back().text += s.substr(at, blank - at);  // touches the run before
                    words.back().descent = std::max(words.back().descent, d);
                } else {
                    words.push_back({x, text.baseline, d, s.substr(at, blank - at)});
                }
            }
            at = blank + 1;
        }
        end_of_last = text.x + text_advance(s, text.size);
    }
    return words;
}

// What is on paper, checked by tests/platform/pdf_glyphs.py and pdf_ink.py:
// every character the pages use drawn whole by the embedded fonts, the file
// sound to qpdf, and every word of the pages asked for ("file.pdf:1,40", or
// all pages) drawn with all its ink by poppler, MuPDF and Ghostscript, none
// of them warning. Each fault the scripts find is one line of the failure.
inline void expect_whole_on_paper(const std::vector<fs::path>& pdfs,
                                  const std::vector<std::string>& drawn_pages = {}) {
    const std::string scripts = TOVIMO_PDF_CHECKS;
    std::string glyphs = "/usr/bin/python3 " + shell_quoted(scripts + "/pdf_glyphs.py");
    for (const fs::path& pdf : pdfs) glyphs += " " + shell_quoted(pdf.string());
    const CommandResult fonts = run_command(glyphs + " 2>&1");
    EXPECT_EQ(fonts.exit_code, 0) << fonts.output;
    if (drawn_pages.empty()) return;
    std::string ink = "/usr/bin/python3 " + shell_quoted(scripts + "/pdf_ink.py");
    for (const std::string& pages : drawn_pages) ink += " " + shell_quoted(pages);
    const CommandResult drawn = run_command(ink + " 2>&1");
    EXPECT_EQ(drawn.exit_code, 0) << drawn.output;
}

}  // namespace tovimo::testing
