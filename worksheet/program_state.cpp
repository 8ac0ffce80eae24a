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

void timu(ProgramState& state) { state.tishu = page_of(state).problems; }

}  // namespace tovimo
