#include "core/mix_editor_model.hpp"

#include <algorithm>
#include <map>

#include "catalogue/catalogue.hpp"
#include "core/window_layout.hpp"

namespace tovimo {

namespace {

// The name of a page: the text of its page button.
std::string_view page_heading(int page) {
    for (const WidgetEntry& entry : window_widgets()) {
        if (entry.variable == Binding::var_yemian && entry.value == page) return entry.text;
    }
    return {};
}

}  // namespace

std::vector<MixEditorGroup> mix_editor_groups() {
    std::map<int, MixEditorGroup> by_page;
    for (const ProblemType* type : catalogue::all_types()) {
        const WidgetEntry* button = find_widget("b_" + std::string(type->key));
        // A button on every page (or none) counts as the first page's.
        const int page = button != nullptr && button->page > 0 ? button->page : 1;
        MixEditorGroup& group = by_page[page];
        group.page = page;
        group.rows.push_back({type, button != nullptr ? button->text : type->sheet_title});
    }
    std::vector<MixEditorGroup> groups;
    for (auto& [page, group] : by_page) {
        group.heading = page_heading(page);
        groups.push_back(std::move(group));
    }
    return groups;
}

MixEditorModel::MixEditorModel(std::vector<Mix> saved)
    : groups_(mix_editor_groups()), saved_(std::move(saved)) {
    for (const MixEditorGroup& group : groups_)
        rows_.insert(rows_.end(), group.rows.begin(), group.rows.end());
    counts_.assign(rows_.size(), 0);
    row_kept_.assign(rows_.size(), {});
}

void MixEditorModel::select(std::optional<std::size_t> index) {
    if (index && *index >= saved_.size()) index.reset();
    selected_ = index;
    counts_.assign(rows_.size(), 0);
    row_kept_.assign(rows_.size(), {});
    unknown_parts_.clear();
    kept_.clear();
    if (!index) {
        name_.clear();
        shuffled_ = true;
        return;
    }
    const Mix& mix = saved_[*index];
    name_ = mix.name;
    shuffled_ = mix.shuffled;
    kept_ = mix.kept;
    for (const MixPart& part : mix.parts) {
        const auto row = std::find_if(rows_.begin(), rows_.end(), [&](const MixEditorRow& r) {
            return r.type->key == part.type_key;
        });
        if (row == rows_.end()) {
            unknown_parts_.push_back(part);
        } else {
            const auto at = static_cast<std::size_t>(row - rows_.begin());
            counts_[at] = std::clamp(counts_[at] + part.count, 0, kMixCountMax);
            row_kept_[at] = part.kept;
        }
    }
}

void MixEditorModel::set_count(std::size_t row, int count) {
    counts_.at(row) = std::clamp(count, 0, kMixCountTyped);
}

std::optional<std::size_t> MixEditorModel::first_counted() const {
    for (std::size_t i = 0; i < counts_.size(); ++i)
        if (counts_[i] > 0) return i;
    return std::nullopt;
}

int MixEditorModel::total() const { return mix_total(mix()); }

std::string MixEditorModel::total_text() const {
    // A total a page holds says the size it prints at.
    const std::string size = mix_size_name(total());
    return "合计 " + std::to_string(total()) + " 题" + (size.empty() ? "" : "（" + size + "）");
}

std::string MixEditorModel::name_refusal() const {
    // The selected mix's own name is free for it: saving under it changes it.
    std::vector<std::string> others;
    for (std::size_t i = 0; i < saved_.size(); ++i) {
        if (!selected_ || i != *selected_) others.push_back(saved_[i].name);
    }
    if (std::string why = mix_name_refusal(name_, others); !why.empty()) return why;
    return mix_name_glyph_refusal(name_, draws_);
}

std::string mix_count_refusal(int count) {
    return "一种题型最多 " + std::to_string(kMixCountMax) + " 题（填了 " + std::to_string(count) +
           " 题）";
}

std::string MixEditorModel::total_refusal() const {
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        if (counts_[i] > kMixCountMax) return mix_count_refusal(counts_[i]);
    }
    return mix_total_refusal(total());
}

bool MixEditorModel::saves_as_new() const { return !selected_ || saved_[*selected_].name != name_; }

std::string MixEditorModel::full_refusal() const {
    if (!saves_as_new() || saved_.size() < kMaxMixes) return {};
    return "已有 " + std::to_string(kMaxMixes) +
           " 个组合，页面已满：请先删除一个，或改动已有的组合";
}

std::string MixEditorModel::notice() const {
    if (!unknown_parts_.empty()) {
        const MixPart& part = unknown_parts_.front();
        return "此组合含本版本没有的题型 " + part.type_key + "（" + std::to_string(part.count) +
               " 题），保存时照原样保留";
    }
    if (saved_.size() >= kMaxMixes && !selected_)
        return "已有 " + std::to_string(kMaxMixes) + " 个组合，页面已满：可以改动或删除已有的组合";
    return {};
}

bool MixEditorModel::can_save() const {
    return name_refusal().empty() && total_refusal().empty() && full_refusal().empty();
}

Mix MixEditorModel::mix() const {
    Mix mix{.name = name_, .parts = {}, .shuffled = shuffled_, .kept = kept_};
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (counts_[i] > 0)
            mix.parts.push_back({std::string(rows_[i].type->key), counts_[i], row_kept_[i]});
    }
    mix.parts.insert(mix.parts.end(), unknown_parts_.begin(), unknown_parts_.end());
    return mix;
}

Status MixEditorModel::store_list(MixStore& store, std::vector<Mix> list, std::vector<Mix>& mixes,
                                  const char* failure_head) {
    if (const Status written = store.save(list); !written)
        return Status::failure(failure_head + written.message());
    saved_ = list;
    mixes = std::move(list);
    return Status::success();
}

Status MixEditorModel::save(MixStore& store, std::vector<Mix>& mixes) {
    for (const std::string& refusal : {name_refusal(), total_refusal(), full_refusal()}) {
        if (!refusal.empty()) return Status::failure(refusal);
    }
    std::vector<Mix> list = saved_;
    std::size_t at = list.size();
    if (saves_as_new()) {
        list.push_back(mix());  // a copy under a new name: the original stays
    } else {
        at = *selected_;
        list[at] = mix();
    }
    if (Status status = store_list(store, std::move(list), mixes, "未能保存："); !status)
        return status;
    selected_ = at;
    return Status::success();
}

std::string MixEditorModel::delete_question() const {
    if (!selected_) return {};
    return "删除组合“" + saved_[*selected_].name + "”吗？它在第三页的按钮也会去掉。";
}

Status MixEditorModel::remove(MixStore& store, std::vector<Mix>& mixes) {
    if (!selected_) return Status::failure("请先在左边的列表里选一个组合");
    std::vector<Mix> list = saved_;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*selected_));
    if (Status status = store_list(store, std::move(list), mixes, "未能删除："); !status)
        return status;
    select(std::nullopt);
    return Status::success();
}

}  // namespace tovimo
