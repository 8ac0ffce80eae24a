#include "platform/win/single_instance_win.hpp"

#include <sddl.h>

#include <memory>
#include <vector>

namespace tovimo::win {

namespace {

// The user of a process's token, as its TOKEN_USER block; empty when unreadable.
std::vector<BYTE> token_user(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
    CloseHandle(token);
    return user;
}

PSID sid_of(std::vector<BYTE>& user) {
    return user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

// Whether the process runs as the same user as this one. A process this user
// may not look into belongs to someone else.
bool same_user(DWORD process_id) {
    std::vector<BYTE> mine = token_user(GetCurrentProcess());
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (process == nullptr) return false;
    std::vector<BYTE> theirs = token_user(process);
    CloseHandle(process);
    return sid_of(mine) != nullptr && sid_of(theirs) != nullptr &&
           EqualSid(sid_of(mine), sid_of(theirs));
}

HWND find_own_window(const wchar_t* window_class, DWORD& process_id) {
    for (HWND hwnd = FindWindowExW(nullptr, nullptr, window_class, nullptr); hwnd != nullptr;
         hwnd = FindWindowExW(nullptr, hwnd, window_class, nullptr)) {
        process_id = 0;
        GetWindowThreadProcessId(hwnd, &process_id);
        if (process_id != 0 && same_user(process_id)) return hwnd;
    }
    return nullptr;
}

}  // namespace

std::wstring current_user_id() {
    std::vector<BYTE> user = token_user(GetCurrentProcess());
    wchar_t* text = nullptr;
    if (sid_of(user) != nullptr && ConvertSidToStringSidW(sid_of(user), &text)) {
        std::wstring id(text);
        LocalFree(text);
        return id;
    }
    wchar_t name[256];
    DWORD length = 256;
    return GetUserNameW(name, &length) ? std::wstring(name) : std::wstring();
}

SingleInstance::SingleInstance(std::wstring_view name)
    : mutex_name_(L"Local\\" + std::wstring(name) + L"-" + current_user_id()) {
    mutex_ = CreateMutexW(nullptr, FALSE, mutex_name_.c_str());
    first_ = mutex_ == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
}

SingleInstance::~SingleInstance() {
    if (mutex_ != nullptr) CloseHandle(mutex_);
}

bool SingleInstance::bring_forward(const wchar_t* window_class, DWORD timeout_ms) const {
    const ULONGLONG deadline = GetTickCount64() + timeout_ms;
    DWORD process_id = 0;
    HWND hwnd = nullptr;
    while ((hwnd = find_own_window(window_class, process_id)) == nullptr) {
        if (GetTickCount64() >= deadline) return false;
        Sleep(100);
    }
    // This start is what the user just did, so it may hand the foreground on.
    AllowSetForegroundWindow(process_id);
    // Async: a copy busy with a command still keeps its own pace.
    if (IsIconic(hwnd)) ShowWindowAsync(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
    return true;
}

}  // namespace tovimo::win
