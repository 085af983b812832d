// The states the tests wait for, read from /proc, held to processes whose state is known: a test
// that takes a process for blocked when it is not signals it at the wrong moment.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/wait.h"

namespace {

using namespace std::chrono_literals;

// A child that sleeps a millisecond and works a millisecond, over and over, until killed.
pid_t sleeping_and_working() {
    pid_t pid = fork();
    if (pid == 0) {
        for (;;) {
            usleep(1000);
            auto end = std::chrono::steady_clock::now() + 1ms;
            while (std::chrono::steady_clock::now() < end) {
            }
        }
    }
    return pid;
}

TEST(Waiting, AProcessThatNeverWritesIsNeverSeenBlockedWriting) {
    // Each look reads the state and the call a moment apart: the child wakes in between often
    // enough, over a few thousand looks, for a look that reads them as one to be caught.
    pid_t child = sleeping_and_working();
    ASSERT_GT(child, 0);
    int seen = 0, asleep = 0;
    for (int look = 0; look < 4000; ++look) {
        seen += support::blocked_writing(child);
        asleep += support::asleep_in(child, {SYS_nanosleep, SYS_clock_nanosleep});
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(seen, 0) << "looks that took it for blocked writing, of 4000";
    EXPECT_GT(asleep, 0) << "never seen asleep in its sleep";
}

TEST(Waiting, AProcessBlockedOnAFullPipeIsSeenBlockedWriting) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        char block[4096] = {};
        for (;;)
            if (write(ends[1], block, sizeof block) < 0) _exit(1);
    }
    close(ends[1]);
    EXPECT_TRUE(support::wait_until([&] { return support::blocked_writing(child); }));
    EXPECT_TRUE(support::pipe_full(ends[0]));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ends[0]);
}

} // namespace
