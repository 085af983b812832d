// The refresh schedule, driven by a clock of the test's own as a paced machine drives it: each
// read of the status port either sleeps until the deadline the schedule gives and says when it
// woke, or sees a refresh at once. One refresh per read on a steady grid; a read or a wake that
// comes late sees the latest refresh, and the next read waits for the one after it, with no burst
// through those that went by.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/common/schedule.h"

namespace {

constexpr std::int64_t ms = 1000000; // nanoseconds
constexpr std::int64_t origin = 3600 * 1000 * ms;

// A machine's clock and its sleeps: a sleep ends at its deadline, or later when told to
// overrun.
struct Machine {
    pc::Schedule schedule;
    std::int64_t now = origin;
    std::vector<std::int64_t> sleeps; // the deadlines slept until
    std::int64_t overrun = 0;         // how late the next sleep ends

    explicit Machine(double hz) { pc::start_schedule(schedule, hz, now); }
    // One read of the status port.
    void read() {
        std::int64_t deadline;
        if (!pc::refresh_to_wait_for(schedule, now, deadline)) return;
        sleeps.push_back(deadline);
        EXPECT_GT(deadline, now);
        now = deadline + overrun;
        overrun = 0;
        pc::woke(schedule, now);
    }
};

TEST(Schedule, OneRefreshPerReadWhateverTheFrameWork) {
    for (std::int64_t work : {std::int64_t(0), 1 * ms, 5 * ms, std::int64_t(9900000)}) {
        SCOPED_TRACE(work);
        Machine m(100);
        for (int k = 1; k <= 20; ++k) {
            m.now += work;
            m.read();
            ASSERT_EQ(m.sleeps.size(), std::size_t(k));
            EXPECT_EQ(m.sleeps.back(), origin + k * 10 * ms);
        }
    }
}

// Each refresh is counted from the origin: at the VGA's 70.086 Hz, whose period is no whole
// number of nanoseconds, refresh n is at origin + n * period to the nearest nanosecond however
// long the run.
TEST(Schedule, TheGridDoesNotDrift) {
    Machine m(70.086);
    for (int k = 1; k <= 100000; ++k) m.read();
    const double period = 1e9 / 70.086;
    EXPECT_EQ(m.sleeps.back(), origin + std::int64_t(100000 * period + 0.5));
    EXPECT_EQ(m.sleeps[0], origin + std::int64_t(period + 0.5));
    EXPECT_EQ(pc::refresh_time(m.schedule, 3), origin + std::int64_t(3 * period + 0.5));
}

TEST(Schedule, ALateReadSeesTheLatestRefreshAtOnceAndNoBurstOfOldOnes) {
    Machine m(100);
    m.read();
    ASSERT_EQ(m.sleeps, std::vector<std::int64_t>{origin + 10 * ms});
    // The frame's work takes two and a half refreshes: the refresh at 30 ms has begun.
    m.now = origin + 35 * ms;
    m.read();
    EXPECT_EQ(m.sleeps.size(), 1u) << "a late read must not wait for the next refresh";
    EXPECT_EQ(m.now, origin + 35 * ms);
    // From there on, one refresh per read again, on the same grid.
    m.read();
    m.read();
    EXPECT_EQ(m.sleeps,
              (std::vector<std::int64_t>{origin + 10 * ms, origin + 40 * ms, origin + 50 * ms}));
}

// A sleep that ends late (a stopped process, a page in the background whose timers are held
// back, a loaded machine) is a late read: it sees the latest refresh, and the read after it
// waits for the next one on the grid rather than taking the ones missed one by one at once.
TEST(Schedule, AWakeThatOverranSeesTheLatestRefreshAndNoBurstOfOldOnes) {
    Machine m(100);
    m.now = origin + 1 * ms;
    m.overrun = 27 * ms; // asleep until 10 ms, awake at 37 ms
    m.read();
    ASSERT_EQ(m.now, origin + 37 * ms);
    m.now += ms / 10;
    m.read();
    m.read();
    EXPECT_EQ(m.sleeps,
              (std::vector<std::int64_t>{origin + 10 * ms, origin + 40 * ms, origin + 50 * ms}))
        << "the refreshes at 20 and 30 ms went by asleep: they are not seen afterwards";
    // Woken a little late, within the refresh: the next is the one after it, as on time.
    Machine n(100);
    n.overrun = 3 * ms;
    n.read();
    n.read();
    EXPECT_EQ(n.sleeps, (std::vector<std::int64_t>{origin + 10 * ms, origin + 20 * ms}));
}

// Two reads at the very instant a refresh is due see it once: the second waits for the next,
// though the grid's rounding puts that instant a fraction of a nanosecond before the exact one.
TEST(Schedule, ARefreshIsSeenOnceEvenAtItsVeryInstant) {
    // A period of 333333333.3 ns: refresh 1 at +333333333 ns, rounded down; refresh 2 at
    // +666666667 ns, rounded up.
    Machine m(3);
    std::int64_t due = pc::refresh_time(m.schedule, 1);
    ASSERT_EQ(due, origin + 333333333);
    m.now = due;
    m.read();
    EXPECT_TRUE(m.sleeps.empty());
    m.read();
    EXPECT_EQ(m.sleeps, std::vector<std::int64_t>{origin + 666666667});
}

TEST(Schedule, UnpacedReadsNeverWait) {
    Machine m(0);
    for (int k = 0; k < 100; ++k) m.read();
    EXPECT_TRUE(m.sleeps.empty());
    EXPECT_EQ(m.now, origin);
}

} // namespace
