// The Linux machine's status port, on a clock of the test's own: one refresh per read, on a
// steady grid, asleep in between; a read that comes late sees the latest refresh at once;
// without pacing nothing ever sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/linux/refresh/clock.h"
#include "platform/pc.h"

namespace {

using namespace std::chrono_literals;
using pc::clock;

clock::time_point fake_now;
std::vector<clock::time_point> sleeps;

clock::time_point fake_clock() { return fake_now; }
void fake_sleep(clock::time_point deadline) {
    sleeps.push_back(deadline);
    if (deadline > fake_now) fake_now = deadline;
}

class Pacing : public testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"CUBES_FRAMES", "CUBES_RECORD", "CUBES_ASPECT", "CUBES_FULLSCREEN"})
            unsetenv(name);
        setenv("CUBES_DISPLAY", "none", 1);
        fake_now = clock::time_point(1h);
        sleeps.clear();
        previous_ = pc::use_time_source({&fake_clock, &fake_sleep});
    }
    void TearDown() override {
        pc::int10h(0x0003);
        pc::use_time_source(previous_);
        unsetenv("CUBES_DISPLAY");
        unsetenv("CUBES_REFRESH");
    }
    // Switches to mode 13h at the given rate and returns the moment the schedule starts from.
    clock::time_point start(const char* hz) {
        setenv("CUBES_REFRESH", hz, 1);
        pc::int10h(0x0013);
        return fake_now;
    }
    static void wait_for_retrace() {
        ASSERT_TRUE(pc::inportb(pc::vga_status_port) & pc::vertical_retrace_bit);
    }
    pc::TimeSource previous_{};
};

TEST_F(Pacing, OneRefreshPerFrameWhateverTheFrameWork) {
    for (auto work : {0us, 1000us, 5000us, 9900us}) {
        SCOPED_TRACE(work.count());
        sleeps.clear();
        clock::time_point origin = start("100");
        for (int k = 1; k <= 20; ++k) {
            fake_now += work;
            wait_for_retrace();
            ASSERT_EQ(sleeps.size(), std::size_t(k)) << "frame " << k;
            EXPECT_EQ(sleeps.back(), origin + k * 10ms) << "frame " << k;
        }
        pc::int10h(0x0003);
    }
}

TEST_F(Pacing, ALateFrameSeesTheLatestRefreshAtOnceAndNoBurstOfOldOnes) {
    clock::time_point origin = start("100");
    wait_for_retrace();
    ASSERT_EQ(sleeps, std::vector<clock::time_point>{origin + 10ms});
    // The frame's work takes two and a half refreshes: the refresh at 30 ms has begun.
    fake_now = origin + 35ms;
    wait_for_retrace();
    EXPECT_EQ(sleeps.size(), 1u) << "a late read must not wait for the next refresh";
    EXPECT_EQ(fake_now, origin + 35ms);
    // From there on, one refresh per frame again, on the same grid.
    wait_for_retrace();
    wait_for_retrace();
    EXPECT_EQ(sleeps,
              (std::vector<clock::time_point>{origin + 10ms, origin + 40ms, origin + 50ms}));
}

TEST_F(Pacing, UnpacedReadsNeverSleep) {
    start("0");
    for (int k = 0; k < 100; ++k) wait_for_retrace();
    EXPECT_TRUE(sleeps.empty());
    EXPECT_EQ(fake_now, clock::time_point(1h));
}

} // namespace
