// The recording's path as the file system has it: what was looked at is what gets written, a name
// as long as the file system allows can be recorded, an existing file keeps its permissions, and
// a pipe nobody reads does not hold up the first Ctrl-C.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/support/recordings.h"
#include "tests/support/run.h"

namespace {

using support::files;

TEST(SwappedPath, TheRecordingNeverLandsInAnotherFile) {
    // The path is a link to a device, then a link to someone else's file, back and forth, as
    // fast as it can be swapped, while runs record into it.
    std::string directory = support::temporary_directory("swapped");
    std::string victim = directory + "/victim";
    std::string path = directory + "/tour.raw";
    {
        int fd = open(victim.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(write(fd, "precious", 8), 8);
        close(fd);
    }
    std::atomic<bool> done{false};
    std::thread swapping([&] {
        std::string next = directory + "/next";
        for (bool device = true; !done; device = !device) {
            unlink(next.c_str());
            if (symlink(device ? "/dev/null" : victim.c_str(), next.c_str()) == 0)
                rename(next.c_str(), path.c_str());
        }
    });
    for (int trial = 0; trial < 150; trial++) {
        auto r = support::run(support::launch("wirecube", {{"CUBES_DISPLAY", "none"},
                                                           {"CUBES_REFRESH", "0"},
                                                           {"CUBES_FRAMES", "2"},
                                                           {"CUBES_RECORD", path}}));
        if (support::read_file(victim).size() != 8) {
            ADD_FAILURE() << "trial " << trial << " wrote into the other file: " << r.errors;
            break;
        }
    }
    done = true;
    swapping.join();
    auto bytes = support::read_file(victim);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "precious");
}

TEST(LongName, AFileNameAsLongAsTheSystemAllowsIsRecorded) {
    std::string directory = support::temporary_directory("long_name");
    long most = pathconf(directory.c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 8);
    for (long length : {most, most - 3, most - 7}) {
        std::string name = std::string(std::size_t(length) - 4, 'n') + ".raw";
        auto r =
            support::run(support::launch("cullcube", {{"CUBES_DISPLAY", "none"},
                                                      {"CUBES_REFRESH", "0"},
                                                      {"CUBES_FRAMES", "3"},
                                                      {"CUBES_RECORD", directory + "/" + name}}));
        EXPECT_EQ(r.exit_status, 0) << length << ": " << r.errors;
        EXPECT_EQ(files(directory), std::vector<std::string>{name});
        EXPECT_TRUE(support::whole_raw("cullcube", support::read_file(directory + "/" + name)));
        unlink((directory + "/" + name).c_str());
    }
}

TEST(ExistingFile, AReplacedFileKeepsItsPermissions) {
    std::string directory = support::temporary_directory("permissions");
    for (mode_t mode : {0600, 0640, 0604, 0755, 0444}) {
        for (const char* name : {"tour.raw", "tour.gif", "last.png"}) {
            std::string path = directory + "/" + name;
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ASSERT_GE(fd, 0);
            close(fd);
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            auto r = support::run(support::launch("facecube", {{"CUBES_DISPLAY", "none"},
                                                               {"CUBES_REFRESH", "0"},
                                                               {"CUBES_FRAMES", "3"},
                                                               {"CUBES_RECORD", path}}));
            EXPECT_EQ(r.exit_status, 0) << name << ": " << r.errors;
            struct stat status;
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode) << name << " was " << std::oct << mode;
            EXPECT_GT(status.st_size, 0) << name;
            unlink(path.c_str());
        }
    }
}

TEST(PipeWithoutReader, TheFirstInterruptEndsTheWait) {
    // The recording is a named pipe nobody has opened yet: the program waits for a reader, and
    // Ctrl-C ends the wait, as it ends any program waiting there.
    std::string directory = support::temporary_directory("pipe_without_reader");
    std::string path = directory + "/tube.raw";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    for (int sig : {SIGINT, SIGTERM}) {
        auto l = support::launch("wirecube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", path}});
        l.signal_after_ms = 300;
        l.signal = sig;
        l.seconds_limit = 10;
        auto r = support::run(l);
        EXPECT_EQ(r.exit_status, 128 + sig) << r.errors;
        EXPECT_EQ(r.errors, "");
        EXPECT_LT(r.seconds, 5);
        EXPECT_EQ(files(directory), std::vector<std::string>{"tube.raw"});
    }
}

} // namespace
