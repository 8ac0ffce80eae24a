#include "platform/ending_signals.hpp"

#include <signal.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <mutex>

namespace tovimo {

namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGTERM, SIGINT, SIGHUP};

struct Held {
    std::atomic<SignalCleanup> cleanup{nullptr};  // read by the handler
    int holds = 0;
};
static_assert(std::atomic<SignalCleanup>::is_always_lock_free);

// The handler reads only this table; the mutex orders holds and releases.
std::array<Held, 4> g_held;
std::mutex g_mutex;
int g_holds = 0;
std::array<bool, kEndingSignals.size()> g_installed{};

extern "C" void run_cleanups_and_end(int signal) {
    const int saved_errno = errno;
    for (Held& held : g_held) {
        if (const SignalCleanup cleanup = held.cleanup.load()) cleanup();
    }
    errno = saved_errno;
    // SA_RESETHAND has put back the default action; the signal, raised again,
    // ends the program as it would have without us.
    ::raise(signal);
}

void install() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        struct sigaction current {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = run_cleanups_and_end;
        ::sigemptyset(&action.sa_mask);
        for (const int other : kEndingSignals) ::sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        g_installed[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
    }
}

void uninstall() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        if (!g_installed[i]) continue;
        g_installed[i] = false;
        // A handler the program has set meanwhile stays.
        struct sigaction current {};
        if (::sigaction(kEndingSignals[i], nullptr, &current) != 0 ||
            current.sa_handler != run_cleanups_and_end) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(kEndingSignals[i], &action, nullptr);
    }
}

}  // namespace

void hold_ending_signals(SignalCleanup cleanup) {
    const std::lock_guard lock(g_mutex);
    Held* slot = nullptr;
    for (Held& held : g_held) {
        if (held.cleanup.load() == cleanup) {
            slot = &held;
            break;
        }
        if (slot == nullptr && held.holds == 0) slot = &held;
    }
    if (slot == nullptr) return;  // the table is built for the program's few cleanups
    if (slot->holds++ == 0) slot->cleanup.store(cleanup);
    if (g_holds++ == 0) install();
}

void release_ending_signals(SignalCleanup cleanup) {
    const std::lock_guard lock(g_mutex);
    for (Held& held : g_held) {
        if (held.cleanup.load() != cleanup || held.holds == 0) continue;
        if (--held.holds == 0) held.cleanup.store(nullptr);
        if (--g_holds == 0) uninstall();
        return;
    }
}

}  // namespace tovimo
