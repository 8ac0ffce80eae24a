// The save's lock under Wine: a holder that never lets go holds up another
// save for the wait at most, which then says so; once let go, the next save
// holds it and the lock file is gone.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>

#include "platform/name_lock.hpp"
#include "platform/win/win_text.hpp"

namespace tovimo {
namespace {

using namespace std::chrono_literals;

std::string temporary_workbook() {
    wchar_t folder[MAX_PATH];
    const DWORD n = ::GetTempPathW(MAX_PATH, folder);
    return win::narrow(std::wstring(folder, n)) + "锁测试" +
           std::to_string(::GetCurrentProcessId()) + ".xlsx";
}

bool lock_file_exists(const std::string& workbook) {
    const std::size_t slash = workbook.find_last_of("\\/");
    const std::string lock =
        workbook.substr(0, slash + 1) + "~" + workbook.substr(slash + 1) + ".lock";
    return ::GetFileAttributesW(win::widen(lock).c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(NameLock, AHolderThatNeverLetsGoHoldsUpASaveForTheWaitAtMost) {
    const std::string workbook = temporary_workbook();
    NameLock stuck;
    ASSERT_TRUE(stuck.hold(workbook).ok());

    NameLock next(300ms);
    const auto start = std::chrono::steady_clock::now();
    const Status status = next.hold(workbook);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(status.message(), kNameLockBusy);
    EXPECT_GE(took, 300ms);
    EXPECT_LT(took, 30s);

    stuck.release();
    EXPECT_TRUE(next.hold(workbook).ok());
    next.release();
    EXPECT_FALSE(lock_file_exists(workbook));
}

}  // namespace
}  // namespace tovimo
