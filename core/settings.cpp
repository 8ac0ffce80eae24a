/*
 * Moves the remembered choices between the control variables and a store. One table pairs each key
 * with a variable; reading, applying and watching all loop over it, so a new row is covered by all
 * three. Values from the store are checked against the window's widgets before they are set, so a
 * choice without a control to show it is passed over. After that, each observed change writes the
 * whole set, not just the variable that changed.
 */
#include "core/settings.hpp"

#include <array>

#include "worksheet/text_fit.hpp"

namespace tovimo {

namespace {

constexpr std::array kSettings = {
    SettingEntry{"yemian", Binding::var_yemian},        // the page of type buttons shown
    SettingEntry{"zhangshu", Binding::var},             // sheets per workbook
    SettingEntry{"chu0", Binding::var_chu0},            // "除 '0'"
    SettingEntry{"chuti_50", Binding::var_chuti_50},    // "50 题"
    SettingEntry{"daan", Binding::var_daan},            // "附答案"
    SettingEntry{"buchongfu", Binding::var_buchongfu},  // "不重复"
    SettingEntry{"pdf", Binding::var_pdf},              // "附PDF"
    SettingEntry{"zihao", Binding::var_zihao},          // 字号: 标准, 大字, 特大字
    SettingEntry{"shushi", Binding::var_shushi},        // "竖式"
};

// Whether a control bound to `binding` shows `value`: a radio button of that
// value, or a check button on or off.
bool shown_by_a_control(Binding binding, int value) {
    // A sheet count of 5 passes because a radio button of var has that value, while 7 matches no
    // row and is refused. A check button's row holds only its on value, 1, so off needs the second
    // test.
    for (const WidgetEntry& widget : window_widgets()) {
        if (widget.variable != binding) continue;
        if (widget.value == value) return true;
        if (widget.kind == WidgetKind::check_button && value == 0) return true;
    }
    return false;
}

}  // namespace

std::span<const SettingEntry> remembered_settings() { return kSettings; }

SettingValues settings_of(ProgramState& state) {
    SettingValues values;
    for (const SettingEntry& setting : kSettings)
        values.emplace(setting.key, bound_variable(state, setting.variable).get());
    return values;
}

void apply_settings(ProgramState& state, const SettingValues& values) {
    for (const SettingEntry& setting : kSettings) {
        const auto it = values.find(setting.key);
        if (it == values.end() || !shown_by_a_control(setting.variable, it->second)) continue;
        bound_variable(state, setting.variable).set(it->second);
    }
    // Setting variables here does not go through run_command, so the command that the size and 50
    // 题 controls name is run by hand, once, after the last value is in place.
    timu(state);
}

struct SettingsKeeper::Shared {
    ProgramState& state;
    SettingsStore& store;
    TextBox& t1;
    bool failure_said = false;

    void save() {
        const Status saved = store.save(settings_of(state));
        if (saved) {
            failure_said = false;
            return;
        }
        // Later failures in a row stay silent, so t1 is not emptied again at every click; a
        // successful save resets the flag.
        if (failure_said) return;
        failure_said = true;
        t1.empty();
        t1.append(settings_not_saved(saved));
    }
};

SettingsKeeper::SettingsKeeper(ProgramState& state, SettingsStore& store, TextBox& t1)
    : shared_(std::make_shared<Shared>(Shared{state, store, t1})) {
    // The variables outlive the keeper: their observers only hold it weakly.
    for (const SettingEntry& setting : kSettings) {
        bound_variable(state, setting.variable)
            .observe([weak = std::weak_ptr<Shared>(shared_)](int) {
                if (const std::shared_ptr<Shared> shared = weak.lock()) shared->save();
            });
    }
}

SettingsKeeper::~SettingsKeeper() = default;

std::string settings_not_saved(const Status& why) {
    const std::string line = "设置没有保存：" + why.message();
    return (why.subject().empty() ? line : fit_line(line, why.subject())) +
           "\n本次的选择照常使用，下次启动时从默认设置开始。";
}

}  // namespace tovimo
