#include "worksheet/program_state.hpp"

namespace tovimo {

void ControlVariable::set(int value) {
    if (value == value_) return;
    value_ = value;
    for (const auto& observer : observers_) observer(value_);
}

void timu(ProgramState& state) { state.tishu = state.var_chuti_50.get() != 0 ? 50 : 100; }

}  // namespace tovimo
