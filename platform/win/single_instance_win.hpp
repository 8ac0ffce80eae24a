#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace tovimo::win {

// One running copy of a windowed program per user and session. The first start
// holds a mutex in the session's own namespace (Local\), named with the user's
// SID: another user in the same session (started with "Run as") has a mutex
// and a copy of their own. A later start finds the mutex taken, brings the
// running copy's window forward and ends. The mutex goes with the process that
// held it, however that process ends.
class SingleInstance {
  public:
    explicit SingleInstance(std::wstring_view name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Whether this is the copy that runs. Also true when the mutex can't be
    // made: the program then runs without the check rather than not at all.
    bool first() const { return first_; }

    // A later start: the running copy's window of this class, found among
    // this user's processes, restored if minimised and brought to the front.
    // Waits up to `timeout_ms` for the window (the copy may be starting up);
    // whether it was found.
    bool bring_forward(const wchar_t* window_class, DWORD timeout_ms = 4000) const;

    const std::wstring& mutex_name() const { return mutex_name_; }

  private:
    std::wstring mutex_name_;
    HANDLE mutex_ = nullptr;
    bool first_ = true;
};

// The SID of this process's user as text ("S-1-5-21-..."); the user's name
// when the SID can't be read.
std::wstring current_user_id();

}  // namespace tovimo::win
