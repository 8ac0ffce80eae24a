#include "platform/ending_signals.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tovimo {
namespace {

int g_pipe = -1;  // where the cleanups say that they ran

void first_cleanup() { (void)!::write(g_pipe, "1", 1); }
void second_cleanup() { (void)!::write(g_pipe, "2", 1); }

struct Ending {
    std::string ran;  // what the cleanups wrote, in order
    int signal = 0;   // the signal that ended the child, 0 if it exited
};

// Runs `body` in a child that then raises TERM.
template <class Body>
Ending end_child_with_term(Body body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        g_pipe = fds[1];
        body();
        ::raise(SIGTERM);
        ::_exit(0);
    }
    ::close(fds[1]);
    Ending ending;
    char c;
    while (::read(fds[0], &c, 1) == 1) ending.ran += c;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
    return ending;
}

TEST(EndingSignals, EveryHeldCleanupRunsThenTheSignalEndsTheProgram) {
    const Ending both = end_child_with_term([] {
        hold_ending_signals(first_cleanup);
        hold_ending_signals(second_cleanup);
    });
    EXPECT_EQ(both.ran, "12");
    EXPECT_EQ(both.signal, SIGTERM);
}

TEST(EndingSignals, HoldsAreCountedAndAReleasedCleanupNoLongerRuns) {
    const Ending ending = end_child_with_term([] {
        hold_ending_signals(first_cleanup);
        hold_ending_signals(first_cleanup);
        hold_ending_signals(second_cleanup);
        release_ending_signals(first_cleanup);  // still held once
        release_ending_signals(second_cleanup);
    });
    EXPECT_EQ(ending.ran, "1");
    EXPECT_EQ(ending.signal, SIGTERM);
}

TEST(EndingSignals, ASignalTheProgramIgnoresIsLeftAlone) {
    const Ending ending = end_child_with_term([] {
        ::signal(SIGTERM, SIG_IGN);
        hold_ending_signals(first_cleanup);
    });
    EXPECT_EQ(ending.ran, "");
    EXPECT_EQ(ending.signal, 0);
}

TEST(EndingSignals, AfterTheLastReleaseTheDefaultActionIsBack) {
    const Ending ending = end_child_with_term([] {
        hold_ending_signals(first_cleanup);
        release_ending_signals(first_cleanup);
        struct sigaction action {};
        ::sigaction(SIGTERM, nullptr, &action);
        if (action.sa_handler != SIG_DFL) (void)!::write(g_pipe, "!", 1);
    });
    EXPECT_EQ(ending.ran, "");
    EXPECT_EQ(ending.signal, SIGTERM);
}

}  // namespace
}  // namespace tovimo
