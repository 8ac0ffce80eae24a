#pragma once

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/window_layout.hpp"
#include "worksheet/program_state.hpp"
#include "worksheet/status.hpp"
#include "worksheet/text_box.hpp"

namespace tovimo {

// The choices the window remembers between runs, as data: the name a choice
// has in the settings file and the variable its controls show. A new choice
// is one more row.
struct SettingEntry {
    std::string_view key;
    Binding variable;
};
std::span<const SettingEntry> remembered_settings();

// Choices by their names in the file.
using SettingValues = std::map<std::string, int, std::less<>>;

// The remembered choices as they stand.
SettingValues settings_of(ProgramState& state);

// Sets every remembered choice that `values` holds and a control of the window
// can show (a sheet count of its radio buttons, a check button's on or off);
// the others keep what they hold. "50 题" keeps the problem count in step.
void apply_settings(ProgramState& state, const SettingValues& values);

// The settings read at start-up.
struct LoadedSettings {
    SettingValues values;  // empty: none saved yet, or the file could not be read
    // For t1, once: what became of a file that could not be read.
    std::string notice;
};

// Where the choices are kept between runs.
class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    virtual LoadedSettings load() = 0;
    virtual Status save(const SettingValues& values) = 0;
};

// Saves the choices at every change of one of them, while it lives. A save
// that fails is said in t1 in place of what it holds, once, until a save
// works again: the window goes on with the choices made, and the next start
// begins from the defaults.
class SettingsKeeper {
  public:
    SettingsKeeper(ProgramState& state, SettingsStore& store, TextBox& t1);
    ~SettingsKeeper();
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;

  private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// What t1 says of a failed save (`why`: the store's message).
std::string settings_not_saved(const Status& why);

}  // namespace tovimo
