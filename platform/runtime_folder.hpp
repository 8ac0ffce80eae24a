#pragma once

#include <cstddef>
#include <string>

namespace tovimo {

// The user's own folder for locks and sockets, which no other user can open
// or put anything into: $XDG_RUNTIME_DIR when it is the user's alone (a
// folder, not a link, owned by the user, mode 0700), else
// "<temporary folder>/tovimo-<uid>", else "<home>/.cache/tovimo", each made
// 0700 when missing and checked when present. Empty when none will do; then
// `why` (when given) says why the last one was refused.
std::string user_runtime_folder(std::string* why = nullptr);

// The user's own state folder of the program, the same for every process of
// the user whatever its session: "$XDG_STATE_HOME/tovimo" (an absolute
// XDG_STATE_HOME), else "<home>/.local/state/tovimo"; made 0700 with its
// missing parents, and checked to be the user's alone. The locks live here.
// Empty when it cannot be had; `why` then says why.
std::string user_state_folder(std::string* why = nullptr);

// The session's runtime folder, $XDG_RUNTIME_DIR when it is the user's alone,
// when the system holds it in memory (tmpfs) and `bytes` more fit into it:
// for short-lived working files that need never reach the disk. Empty
// otherwise. Only looks: makes no folder.
std::string memory_runtime_folder(std::size_t bytes);

// The program's own folder for the workbook writer's part files, 0700 and
// checked: "<session's runtime folder>/tovimo-parts" when that is in memory
// and `bytes` fit (memory_runtime_folder), else "<state folder>/parts". Part
// files a killed save left there are removed first. Empty when none can be
// had.
std::string parts_folder(std::size_t bytes);

// Whether `folder` is the user's alone: a folder, not a link, owned by the
// user, neither group nor others may enter. `why` says what is wrong.
bool private_folder(const std::string& folder, std::string* why = nullptr);

}  // namespace tovimo
