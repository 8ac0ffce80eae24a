// One running copy per user and session, under Wine: the mutex is the
// session's and the user's, a second claim sees the first until it ends, and
// a later start restores the running copy's minimised window.
#include "platform/win/single_instance_win.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tovimo {
namespace {

constexpr const wchar_t* kName = L"TovimoSingleInstanceTest";

TEST(SingleInstance, TheMutexIsInTheSessionAndNamedWithTheUsersSid) {
    const std::wstring user = win::current_user_id();
    EXPECT_EQ(user.rfind(L"S-1-", 0), 0u) << "a SID, not a name";
    const win::SingleInstance instance(kName);
    EXPECT_EQ(instance.mutex_name(), L"Local\\" + std::wstring(kName) + L"-" + user);
}

TEST(SingleInstance, ALaterClaimSeesTheFirstUntilItEnds) {
    {
        const win::SingleInstance first(kName);
        ASSERT_TRUE(first.first());
        const win::SingleInstance second(kName);
        EXPECT_FALSE(second.first());
        const win::SingleInstance other_program(L"TovimoSingleInstanceTestOther");
        EXPECT_TRUE(other_program.first());
    }
    const win::SingleInstance after(kName);
    EXPECT_TRUE(after.first());
}

// A window of a class of its own, as the running copy's.
class RunningWindow : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kClass = L"TovimoSingleInstanceTestWindow";

    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kClass;
        ASSERT_NE(RegisterClassExW(&wc), 0);
        hwnd_ = CreateWindowExW(0, kClass, L"running copy", WS_OVERLAPPEDWINDOW, 10, 10, 300, 200,
                                nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(hwnd_, nullptr);
        ShowWindow(hwnd_, SW_SHOWNORMAL);
    }
    void TearDown() override {
        if (hwnd_ != nullptr) DestroyWindow(hwnd_);
        UnregisterClassW(kClass, GetModuleHandleW(nullptr));
    }

    // Handles the window's messages until `done` holds or 3 s have passed.
    template <class Done>
    bool pump_until(Done done) {
        const ULONGLONG deadline = GetTickCount64() + 3000;
        while (!done() && GetTickCount64() < deadline) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(10);
        }
        return done();
    }

    HWND hwnd_ = nullptr;
};

TEST_F(RunningWindow, ALaterStartRestoresTheMinimisedWindow) {
    ShowWindow(hwnd_, SW_MINIMIZE);
    ASSERT_TRUE(pump_until([&] { return IsIconic(hwnd_) != FALSE; }));
    const win::SingleInstance first(kName);
    const win::SingleInstance later(kName);
    ASSERT_FALSE(later.first());
    EXPECT_TRUE(later.bring_forward(kClass, 1000));
    EXPECT_TRUE(pump_until([&] { return !IsIconic(hwnd_); })) << "still minimised";
    EXPECT_TRUE(IsWindowVisible(hwnd_));
}

TEST_F(RunningWindow, NoWindowOfTheClassIsSaidAfterTheWait) {
    const win::SingleInstance later(kName);
    const ULONGLONG started = GetTickCount64();
    EXPECT_FALSE(later.bring_forward(L"TovimoNoSuchWindowClass", 300));
    EXPECT_GE(GetTickCount64() - started, 300u);
}

}  // namespace
}  // namespace tovimo
