#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/page_layouts.hpp"
#include "mixes/mix.hpp"
#include "worksheet/engine.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/random_source.hpp"

namespace tovimo {

// One type's share of every sheet of a mix.
struct MixShare {
    const ProblemType* type;
    int count;
};

// The shares of a mix whose types this version knows all, in the editor's
// order; parts of no problems are left out. Empty when a type is unknown.
std::vector<MixShare> mix_shares(const Mix& mix);

// The problems of one sheet of a mix, in the order they stand on it: each
// share built as that type's own sheet in small (its forms in rounds, the
// last round stopping where the share ends; "不重复" per form within the
// share), then shuffled over the whole sheet by `random` or left in the
// shares' order.
std::vector<Problem> mix_problems(std::span<const MixShare> shares, bool shuffled,
                                  const ControlVariable& var_chu0, RandomSource& random,
                                  Repeats repeats);

// The problems in the places of the page: as they are where the page keeps
// every place (100, 30, 20); for 50, the places the 50-problem layout keeps,
// in order, with empty problems in the others of the 100.
std::vector<Problem> in_sheet_places(std::vector<Problem> problems, const PageLayout& page);

// The answer key's texts of one sheet: empty where no problem stands.
std::vector<std::string> mix_answer_texts(const std::vector<Problem>& places);

// The preview of a mix's last sheet: the mix's name as the title, the
// problems padded to the widest pad of its types, the places its total's
// page keeps in their order.
std::string mix_preview_text(std::string_view name, std::span<const MixShare> shares,
                             const std::vector<std::string>& places);

}  // namespace tovimo
