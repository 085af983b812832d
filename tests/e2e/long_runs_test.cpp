// Long runs: a million unpaced frames of each program keep the memory they had after the first
// thousand, and memcheck finds nothing wrong in a full turn of each.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/needs.h"
#include "tests/support/run.h"
#include "tests/support/wait.h"

namespace {

using support::run;

class Long : public testing::TestWithParam<const char*> {};

// A kilobyte figure of /proc/<pid>/status, or -1 once the process is gone.
long status_kb(pid_t pid, const std::string& field) {
    std::string v = support::status_field(pid, field);
    return v.empty() ? -1 : std::stol(v);
}

TEST_P(Long, AMillionFramesKeepTheMemoryOfTheFirstThousand) {
    // Run directly, to watch the process's anonymous memory (heap and stack; the pages of
    // mapped files come and go with the page cache) while it runs.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int n = open("/dev/null", O_RDWR);
        dup2(n, 0);
        dup2(n, 1);
        clearenv();
        setenv("CUBES_DISPLAY", "none", 1);
        setenv("CUBES_REFRESH", "0", 1);
        setenv("CUBES_FRAMES", "1000000", 1);
        std::string path = support::program_path(GetParam());
        execl(path.c_str(), path.c_str(), nullptr);
        _exit(127);
    }
    // The first sample comes well after the first thousand frames, which take milliseconds of
    // processor time: a fifth of a second of it is well after.
    support::wait_until(
        [&] { return support::processor_seconds(pid) >= 0.2 || !support::alive(pid); });
    long start = status_kb(pid, "RssAnon"), peak = start, last_one = start;
    int samples = 0, exit_status = 0;
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (waitpid(pid, &exit_status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &exit_status, 0);
            FAIL() << "still running after 300 s";
        }
        long v = status_kb(pid, "RssAnon");
        if (v >= 0) {
            peak = std::max(peak, v);
            last_one = v;
            ++samples;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << exit_status;
    ASSERT_GT(start, 0);
    EXPECT_GT(samples, 5) << "the run was too short to watch";
    // Eight bytes a frame would come to eight megabytes; a few pages are the allocator's noise.
    EXPECT_LE(peak, start + 64) << "anonymous memory " << start << " KB at the start, peak " << peak
                                << " KB, last " << last_one << " KB";
}

TEST_P(Long, MemcheckFindsNothingInAFullTurn) {
    const char* valgrind = "/usr/bin/valgrind";
    CUBES_NEEDS(access(valgrind, X_OK) == 0, "valgrind is not installed");
    std::string directory = support::temporary_directory(std::string("memcheck_") + GetParam());
    auto l = support::launch(valgrind, {{"CUBES_DISPLAY", "none"},
                                        {"CUBES_REFRESH", "0"},
                                        {"CUBES_FRAMES", "360"},
                                        {"CUBES_RECORD", directory + "/turn.raw"}});
    l.arguments = {"--quiet",
                   "--error-exitcode=99",
                   "--leak-check=full",
                   "--show-leak-kinds=definite,indirect,possible",
                   "--errors-for-leak-kinds=definite,indirect,possible",
                   support::program_path(GetParam())};
    l.seconds_limit = 300;
    auto r = run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(r.errors, "");
    EXPECT_EQ(support::read_file(directory + "/turn.raw").size(), 360u * 64000);
}

INSTANTIATE_TEST_SUITE_P(Three, Long, testing::Values("wirecube", "facecube", "cullcube"));

} // namespace
