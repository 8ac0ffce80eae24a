#include "mixes/mix_sheet.hpp"

#include <algorithm>
#include <utility>

#include "catalogue/catalogue.hpp"
#include "worksheet/answer_key.hpp"
#include "worksheet/preview.hpp"

namespace tovimo {

std::vector<MixShare> mix_shares(const Mix& mix) {
    std::vector<MixShare> shares;
    for (const MixPart& part : mix.parts) {
        const ProblemType* type = catalogue::find_type(part.type_key);
        if (type == nullptr) return {};
        if (part.count > 0) shares.push_back({type, part.count});
    }
    return shares;
}

std::vector<Problem> mix_problems(std::span<const MixShare> shares, bool shuffled,
                                  const ControlVariable& var_chu0, RandomSource& random,
                                  Repeats repeats) {
    // A type named twice is built once for both of its shares, so that
    // "不重复" holds over all its problems on the sheet.
    std::vector<std::vector<Problem>> built(shares.size());
    std::vector<std::size_t> taken(shares.size(), 0);  // of built[first share of the type]
    std::vector<std::size_t> first(shares.size());
    for (std::size_t i = 0; i < shares.size(); ++i) {
        first[i] = i;
        for (std::size_t j = 0; j < i; ++j) {
            if (shares[j].type == shares[i].type) {
                first[i] = first[j];
                break;
            }
        }
        if (first[i] != i) continue;
        int count = 0;
        for (std::size_t j = i; j < shares.size(); ++j)
            if (shares[j].type == shares[i].type) count += shares[j].count;
        built[i] = build_problems(*shares[i].type, var_chu0, random, repeats, {}, count);
    }

    std::vector<Problem> problems;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        std::vector<Problem>& from = built[first[i]];
        std::size_t& next = taken[first[i]];
        for (int k = 0; k < shares[i].count && next < from.size(); ++k)
            problems.push_back(std::move(from[next++]));
    }
    if (shuffled) {
        // Fisher-Yates: every order equally likely, given uniform draws.
        for (std::size_t i = problems.size(); i > 1; --i) {
            const auto j = static_cast<std::size_t>(random.draw(0, static_cast<int>(i) - 1));
            std::swap(problems[i - 1], problems[j]);
        }
    }
    return problems;
}

std::vector<Problem> in_sheet_places(std::vector<Problem> problems, const PageLayout& page) {
    const std::vector<int> kept = kept_places(page);
    if (static_cast<int>(kept.size()) == place_count(page)) return problems;
    std::vector<Problem> places(static_cast<std::size_t>(place_count(page)));
    for (std::size_t i = 0; i < kept.size() && i < problems.size(); ++i)
        places[static_cast<std::size_t>(kept[i])] = std::move(problems[i]);
    return places;
}

std::vector<std::string> mix_answer_texts(const std::vector<Problem>& places) {
    std::vector<std::string> texts;
    texts.reserve(places.size());
    for (const Problem& problem : places)
        texts.push_back(problem.text.empty() ? std::string() : answer_text(problem));
    return texts;
}

std::string mix_preview_text(std::string_view name, std::span<const MixShare> shares,
                             const std::vector<std::string>& places) {
    // The preview of a type whose title is the mix's name and whose problems
    // are as wide as the widest of the mix's types, as few to a line as the
    // widest needs.
    ProblemType shape{.key = {}, .sheet_title = name, .forms = {}};
    int total = 0;
    for (const MixShare& share : shares) {
        shape.pad_width = std::max(shape.pad_width, share.type->pad_width);
        shape.per_line = std::min(shape.per_line, share.type->per_line);
        total += share.count;
    }
    const PageLayout* page = layout_of_count(total);
    return preview_text(shape, places, page != nullptr ? *page : standard_layout());
}

}  // namespace tovimo
