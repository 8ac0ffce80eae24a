#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mixes/mix.hpp"
#include "mixes/mix_store.hpp"
#include "worksheet/problem_type.hpp"
#include "worksheet/status.hpp"

namespace tovimo {

// The mix editor "自选组合" as data: both front ends show its rows and texts
// and hand every change to it; it decides what may be saved and saves.

inline constexpr std::string_view kMixEditorTitle = "自选组合";
inline constexpr std::string_view kMixNewEntry = "（新组合）";
inline constexpr std::string_view kMixNameLabel = "名称";
inline constexpr std::string_view kMixShuffleText = "打乱顺序";
inline constexpr std::string_view kMixSaveText = "保存";
inline constexpr std::string_view kMixDeleteText = "删除";
inline constexpr std::string_view kMixCancelText = "取消";
inline constexpr std::string_view kMixListLabel = "已保存的组合";
inline constexpr int kMixCountMax = 100;  // of one type in a mix
inline constexpr int kMixCountTyped = 999;  // what a count box takes: three digits

// Why a count box's number is refused: over 100 ("一种题型最多 100 题（填了 150 题）").
std::string mix_count_refusal(int count);

// One type with its count box.
struct MixEditorRow {
    const ProblemType* type = nullptr;
    std::string_view text;  // as on the type's button
};

// The types of one page of type buttons, under the page's name.
struct MixEditorGroup {
    int page = 1;
    std::string_view heading;
    std::vector<MixEditorRow> rows;
};

// Every type of the catalogue, grouped by the page its button stands on, the
// pages in order and the types in the order of their buttons.
std::vector<MixEditorGroup> mix_editor_groups();

class MixEditorModel {
  public:
    explicit MixEditorModel(std::vector<Mix> saved);

    const std::vector<MixEditorGroup>& groups() const { return groups_; }
    // The rows of all groups in order: the index a front end keeps per box.
    const std::vector<MixEditorRow>& rows() const { return rows_; }
    const std::vector<Mix>& saved() const { return saved_; }

    // The mix being changed, or none for a new one.
    std::optional<std::size_t> selected() const { return selected_; }
    // The form filled from saved mix `index`; out of range: a new, empty mix.
    void select(std::optional<std::size_t> index);

    // How the system's Chinese face is asked whether it draws a character of
    // the name; without it only what no face draws is refused.
    void set_draws(DrawsCharacter draws) { draws_ = std::move(draws); }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    int count(std::size_t row) const { return counts_.at(row); }
    // Kept within 0..999 as typed; one over 100 is refused, not cut.
    void set_count(std::size_t row, int count);
    // The first row with a count, for the editor to show; none for an empty mix.
    std::optional<std::size_t> first_counted() const;
    bool shuffled() const { return shuffled_; }
    void set_shuffled(bool shuffled) { shuffled_ = shuffled; }

    int total() const;
    std::string total_text() const;  // "合计 N 题", "合计 30 题（大字）" at a page's count
    // Why the name cannot be saved; empty when it can.
    std::string name_refusal() const;
    // A count over 100, else what the total lacks; empty at exactly 100, 50, 30 or 20.
    std::string total_refusal() const;
    // The page is full and this would be a new mix; empty otherwise.
    std::string full_refusal() const;
    // A line about the editor as a whole: the page full, or types this
    // version does not know kept in the mix. Empty when there is nothing to say.
    std::string notice() const;
    bool can_save() const;

    // Whether saving adds a mix (a new one, or a copy under a new name)
    // rather than changing the selected one in its place.
    bool saves_as_new() const;
    // The mix the form describes, its parts in the order of the rows.
    Mix mix() const;

    // Saves through `store`; on success the saved list and `mixes` (the
    // program's) hold the result and the saved mix is selected. On failure
    // nothing changes and the status says why, in words for the dialog.
    Status save(MixStore& store, std::vector<Mix>& mixes);
    // The question asked before deleting the selected mix.
    std::string delete_question() const;
    // Deletes the selected mix, as save() does its changes; then a new mix.
    Status remove(MixStore& store, std::vector<Mix>& mixes);

  private:
    Status store_list(MixStore& store, std::vector<Mix> list, std::vector<Mix>& mixes,
                      const char* failure_head);

    std::vector<MixEditorGroup> groups_;
    std::vector<MixEditorRow> rows_;
    std::vector<Mix> saved_;
    std::optional<std::size_t> selected_;
    std::string name_;
    std::vector<int> counts_;
    std::vector<MixPart> unknown_parts_;  // of types this version lacks, kept as they are
    // What a newer version saved with the mix and its parts, written back with them.
    std::string kept_;
    std::vector<std::string> row_kept_;
    bool shuffled_ = true;
    DrawsCharacter draws_;
};

}  // namespace tovimo
