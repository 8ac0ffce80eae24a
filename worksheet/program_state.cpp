#include "worksheet/program_state.hpp"

namespace tovimo {

void ControlVariable::set(int value) {
    if (value == value_) return;
    value_ = value;
    for (const auto& observer : observers_) observer(value_);
}

const PageLayout& page_of(const ProgramState& state) {
    return layout_for(state.var_zihao.get(), state.var_chuti_50.get() != 0);
}

const PageLayout& page_for_type(const ProgramState& state, int type_shushi) {
    if (state.var_shushi.get() != 0 && type_shushi > 0)
        if (const PageLayout* written = written_layout(type_shushi)) return *written;
    return page_of(state);
}

void timu(ProgramState& state) { state.tishu = page_of(state).problems; }

}  // namespace tovimo
