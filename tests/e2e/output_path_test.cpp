// The recording's path as the file system has it: what was looked at is what gets written, a link
// is written through, a name as long as the file system allows can be recorded, an existing file
// keeps its owner and permissions, a file the user may not write or the rename could not replace
// is left alone before the run, what only the end finds keeps the whole recording, and a pipe
// nobody reads does not hold up the first Ctrl-C.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "tests/support/quoting.h"
#include "tests/support/recordings.h"
#include "tests/support/run.h"
#include "tests/support/tmux.h"
#include "tests/support/wait.h"

namespace {

using support::files;

// A real user without root's privileges, for the cases those privileges would hide.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
};

bool as_root() { return geteuid() == 0; }

// The tests' own user when they run without root; else a system user made for them the first
// time one is asked for. Tests run at once, each in its own process: the making is locked.
User ordinary_user() {
    if (!as_root()) return {getuid(), getgid()};
    const char* name = "cubes-tester";
    int lock = open("/tmp/cubes-tester.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    passwd* p = getpwnam(name);
    if (!p &&
        std::system("useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "
                    "cubes-tester") == 0)
        p = getpwnam(name);
    User u;
    if (p) u = {p->pw_uid, p->pw_gid};
    if (lock >= 0) close(lock);
    if (!p) throw std::runtime_error("cannot make the user cubes-tester");
    return u;
}

// The launch, run as that user: setpriv changes the user and nothing else. The user may not
// reach the build (the checkout may lie in a folder only its owner enters): they run a copy.
support::Launch as(const User& u, support::Launch l) {
    if (u.uid == geteuid()) return l;
    std::string program = l.program.find('/') == std::string::npos
                              ? support::reachable_program(l.program)
                              : l.program;
    std::vector<std::string> before = {"--reuid=" + std::to_string(u.uid),
                                       "--regid=" + std::to_string(u.gid), "--clear-groups", "--",
                                       program};
    l.arguments.insert(l.arguments.begin(), before.begin(), before.end());
    l.program = "/usr/bin/setpriv";
    return l;
}

// A directory for the files of a program run as that user, which they can reach.
std::string users_directory(const std::string& name) {
    return as_root() ? support::reachable_directory(name) : support::temporary_directory(name);
}

support::Launch recording(const std::string& path, const char* program = "wirecube") {
    return support::launch(program, {{"CUBES_DISPLAY", "none"},
                                     {"CUBES_REFRESH", "0"},
                                     {"CUBES_FRAMES", "3"},
                                     {"CUBES_RECORD", path}});
}

void make_file(const std::string& path, mode_t mode, const User* owner = nullptr) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, "precious", 8), 8);
    close(fd);
    if (owner) {
        ASSERT_EQ(chown(path.c_str(), owner->uid, owner->gid), 0);
    }
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

std::string text(const std::string& path) {
    auto bytes = support::read_file(path);
    return {bytes.begin(), bytes.end()};
}

// A run stopped before anything opened: its one line, exit status 1, and the file as it was.
void left_alone(const support::Result& r, const std::string& directory, const std::string& path,
                const std::vector<std::string>& listing, const std::string& cause) {
    EXPECT_EQ(r.exit_status, 1) << r.errors;
    EXPECT_EQ(r.errors, "wirecube: " + support::shown(path) + ": " + cause + "\n");
    EXPECT_EQ(text(path), "precious");
    EXPECT_EQ(files(directory), listing);
}

// chattr, as root: false when the file system keeps no such marks.
bool mark(const std::string& path, const char* how) {
    return std::system(("chattr " + std::string(how) + " " + support::quoted(path) + " 2>/dev/null")
                           .c_str()) == 0;
}

TEST(SwappedPath, TheRecordingNeverLandsInAnotherFile) {
    // The path is a link to a device, then a link to another file, back and forth, as fast as it
    // can be swapped, while runs record into it. Through the link the file may be replaced whole,
    // never written where it lies: a second name of the file keeps what it held.
    std::string directory = support::temporary_directory("swapped");
    std::string victim = directory + "/victim";
    std::string path = directory + "/turn.raw";
    std::string held = directory + "/held";
    {
        int fd = open(victim.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(write(fd, "precious", 8), 8);
        close(fd);
        ASSERT_EQ(link(victim.c_str(), held.c_str()), 0);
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
        auto now = support::read_file(victim);
        if (support::read_file(held).size() != 8 ||
            (now.size() != 8 && !support::whole_raw("wirecube", now))) {
            ADD_FAILURE() << "trial " << trial << " wrote into the other file: " << r.errors;
            break;
        }
    }
    done = true;
    swapping.join();
    auto bytes = support::read_file(held);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "precious");
}

// A link is written through, as the shell and cp write: the file it leads to is replaced, keeping
// its permissions, and the link stays a link; a link to nothing is left alone before the run.
TEST(LinkedPath, TheFileALinkLeadsToIsReplacedAndTheLinkKept) {
    User user = ordinary_user();
    std::string directory = users_directory("linked");
    std::string elsewhere = users_directory("linked_elsewhere");
    for (const std::string& d : {directory, elsewhere})
        ASSERT_EQ(chown(d.c_str(), user.uid, user.gid), 0);
    struct Case {
        const char* what;
        std::string target; // what the link holds
        std::string file;   // the file it leads to, made beforehand unless empty
    };
    const Case cases[] = {
        {"beside it", "real.raw", directory + "/real.raw"},
        {"in another directory", elsewhere + "/real.raw", elsewhere + "/real.raw"},
        {"through a second link", "second.raw", elsewhere + "/real.raw"},
    };
    for (const Case& c : cases) {
        std::string link = directory + "/turn.raw";
        make_file(c.file, 0640, &user);
        ASSERT_EQ(symlink(c.target.c_str(), link.c_str()), 0);
        std::string second = directory + "/second.raw";
        if (c.target == "second.raw") {
            ASSERT_EQ(symlink(c.file.c_str(), second.c_str()), 0);
        }
        auto r = support::run(as(user, recording(link, "cullcube")));
        EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.errors;
        char held[PATH_MAX] = {};
        EXPECT_GT(readlink(link.c_str(), held, sizeof held - 1), 0) << c.what << ": link lost";
        EXPECT_EQ(std::string(held), c.target) << c.what;
        EXPECT_TRUE(support::whole_raw("cullcube", support::read_file(c.file))) << c.what;
        struct stat status;
        ASSERT_EQ(stat(c.file.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u) << c.what;
        EXPECT_EQ(status.st_uid, user.uid) << c.what;
        for (const std::string& d : {directory, elsewhere}) {
            for (const std::string& f : files(d)) unlink((d + "/" + f).c_str());
        }
    }
    // A link to nothing: making the file in the link's place would lose the link.
    std::string link = directory + "/turn.gif";
    ASSERT_EQ(symlink("missing/turn.gif", link.c_str()), 0);
    auto r = support::run(as(user, recording(link)));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.errors, "wirecube: " + link +
                            ": cannot create: it is a link to a file that does not exist\n");
    EXPECT_EQ(files(directory), std::vector<std::string>{"turn.gif"});
    struct stat entry;
    ASSERT_EQ(lstat(link.c_str(), &entry), 0);
    EXPECT_TRUE(S_ISLNK(entry.st_mode));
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
    User user = ordinary_user();
    std::string directory = users_directory("permissions");
    ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    for (mode_t mode : {0600, 0640, 0604, 0755, 0200, 04700}) {
        for (const char* name : {"turn.raw", "turn.gif", "last.png"}) {
            std::string path = directory + "/" + name;
            make_file(path, mode, &user);
            auto r = support::run(as(user, recording(path, "facecube")));
            EXPECT_EQ(r.exit_status, 0) << name << ": " << r.errors;
            struct stat status;
            ASSERT_EQ(stat(path.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, mode) << name << " was " << std::oct << mode;
            EXPECT_GT(status.st_size, 8) << name;
            unlink(path.c_str());
        }
    }
}

TEST(ExistingFile, AnotherUsersFileReplacedByRootStaysTheirs) {
    if (!as_root()) GTEST_SKIP() << "only root may replace another user's file";
    User user = ordinary_user();
    std::string directory = users_directory("owner");
    // Root replaces a write-protected file, as cp and the shell write over it.
    for (mode_t mode : {0600, 0640, 0400}) {
        std::string path = directory + "/turn.raw";
        make_file(path, mode, &user);
        auto r = support::run(recording(path));
        EXPECT_EQ(r.exit_status, 0) << r.errors;
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, user.uid) << std::oct << mode;
        EXPECT_EQ(status.st_gid, user.gid) << std::oct << mode;
        EXPECT_EQ(status.st_mode & 07777, mode);
        // Its owner reads it whole, as before.
        auto reading = as(user, support::launch("/bin/cat", {}));
        reading.arguments.push_back(path);
        auto c = support::run(reading);
        EXPECT_EQ(c.exit_status, 0) << c.errors;
        EXPECT_TRUE(support::whole_raw(
            "wirecube", std::vector<std::uint8_t>(c.output.begin(), c.output.end())));
        unlink(path.c_str());
    }
}

// An access list as the file system stores it: the owner may read and write, the named user
// or group only read, no one else anything.
std::vector<char> access_list_naming(bool user, std::uint32_t id) {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    constexpr std::uint32_t nobody = 0xFFFFFFFF;
    // In the order the file system keeps them: by kind, then by id.
    std::vector<Entry> entries = {{0x01, 6, nobody}};
    if (user) entries.push_back({0x02, 4, id});
    entries.push_back({0x04, 0, nobody});
    if (!user) entries.push_back({0x08, 4, id});
    entries.push_back({0x10, 4, nobody});
    entries.push_back({0x20, 0, nobody});
    std::vector<char> list(4 + entries.size() * sizeof(Entry));
    std::uint32_t version = 2;
    std::memcpy(list.data(), &version, 4);
    std::memcpy(list.data() + 4, entries.data(), entries.size() * sizeof(Entry));
    return list;
}

std::vector<char> access_list_of(const std::string& path) {
    std::vector<char> list(4096);
    ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(n > 0 ? std::size_t(n) : 0);
    return list;
}

TEST(ExistingFile, AReplacedFileKeepsTheAccessItGaveOthers) {
    User user = ordinary_user();
    std::string directory = users_directory("access_list");
    ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    std::string path = directory + "/turn.raw";
    // The user's file, which a group of theirs may read.
    make_file(path, 0600, &user);
    auto list = access_list_naming(false, 4321);
    if (setxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
        GTEST_SKIP() << "the file system under " << directory
                     << " keeps no access lists: " << std::strerror(errno);
    auto r = support::run(as(user, recording(path)));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(access_list_of(path), list);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Root's file that the user may read stays readable by them once root replaced it.
    if (!as_root()) return;
    std::string roots = directory + "/roots.raw";
    make_file(roots, 0600);
    list = access_list_naming(true, user.uid);
    ASSERT_EQ(setxattr(roots.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0);
    r = support::run(recording(roots));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    auto reading = as(user, support::launch("/bin/cat", {}));
    reading.arguments.push_back(roots);
    auto c = support::run(reading);
    EXPECT_EQ(c.exit_status, 0) << c.errors;
    EXPECT_TRUE(support::whole_raw("wirecube",
                                   std::vector<std::uint8_t>(c.output.begin(), c.output.end())));
}

// The marks a file's owner may set (chattr +d: not dumped, +A: no access times).
int owners_marks(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int marks = -1;
    if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &marks) != 0) marks = -1;
    if (fd >= 0) close(fd);
    return marks < 0 ? -1 : marks & (FS_NODUMP_FL | FS_NOATIME_FL);
}

// The extended attributes its user gave the file, and its marks, stay with it when it is
// replaced.
TEST(ExistingFile, AReplacedFileKeepsItsAttributesAndMarks) {
    User user = ordinary_user();
    std::string directory = users_directory("attributes");
    ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    std::string path = directory + "/turn.gif";
    make_file(path, 0644, &user);
    const char note[] = "where it came from";
    if (setxattr(path.c_str(), "user.note", note, sizeof note - 1, 0) != 0)
        GTEST_SKIP() << "the file system keeps no attributes of a user's: " << strerror(errno);
    int marks = FS_NODUMP_FL | FS_NOATIME_FL;
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        int now = 0;
        bool marked = ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
        now |= marks;
        marked = marked && ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
        close(fd);
        if (!marked) GTEST_SKIP() << "the file system keeps no marks: " << strerror(errno);
    }
    auto r = support::run(as(user, recording(path)));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(support::whole_gif("wirecube", path));
    char kept[64] = {};
    ssize_t n = getxattr(path.c_str(), "user.note", kept, sizeof kept);
    EXPECT_EQ(std::string(kept, n > 0 ? std::size_t(n) : 0), note);
    EXPECT_EQ(owners_marks(path), marks);
}

TEST(Unwritable, AFileTheUserMayNotWriteIsLeftAlone) {
    User user = ordinary_user();
    std::string directory = users_directory("unwritable");
    // The directory is the user's: only the file itself says no.
    ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    struct Case {
        const char* name;
        mode_t mode;
        bool users;
    };
    std::vector<Case> cases = {{"turn.raw", 0444, true},
                               {"turn.gif", 0400, true},
                               {"last.png", 0555, true},
                               {"none.raw", 0000, true}};
    if (as_root()) cases.push_back({"roots.raw", 0644, false});
    for (const Case& c : cases) {
        std::string path = directory + "/" + c.name;
        make_file(path, c.mode, c.users ? &user : nullptr);
        auto listing = files(directory);
        left_alone(support::run(as(user, recording(path))), directory, path, listing,
                   "cannot write: Permission denied");
        // Through a link, the same.
        std::string link = directory + "/link.raw";
        ASSERT_EQ(symlink(c.name, link.c_str()), 0);
        listing = files(directory);
        auto r = support::run(as(user, recording(link)));
        left_alone(r, directory, link, listing, "cannot write: Permission denied");
        unlink(link.c_str());
        unlink(path.c_str());
    }
    // A file the user may write, in a directory they may not: it cannot be replaced whole.
    std::string path = directory + "/turn.raw";
    make_file(path, 0644, &user);
    ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
    auto listing = files(directory);
    left_alone(support::run(as(user, recording(path))), directory, path, listing,
               "cannot make its replacement in its directory: Permission denied");
    chmod(directory.c_str(), 0755);
}

// A sequence of PNG files replaces an earlier one file by file: a file of it the user may not
// write stops the run before the first frame, with every file as it was, rather than half-way
// with half the sequence new.
TEST(Unwritable, ASequenceWithAFileTheUserMayNotWriteIsLeftWhole) {
    User user = ordinary_user();
    std::string directory = users_directory("unwritable_sequence");
    ASSERT_EQ(chown(directory.c_str(), user.uid, user.gid), 0);
    auto frame = [&](int n) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.png", n);
        return directory + "/" + name;
    };
    for (int n = 0; n < 10; ++n) make_file(frame(n), n == 6 ? 0444 : 0644, &user);
    auto listing = files(directory);
    auto l = as(user, recording(directory + "/f%03d.png"));
    l.env.push_back({"CUBES_FRAMES", "10"});
    auto r = support::run(l);
    EXPECT_EQ(r.exit_status, 1) << r.errors;
    EXPECT_EQ(r.errors, "wirecube: " + frame(6) + ": cannot write: Permission denied\n");
    EXPECT_EQ(files(directory), listing);
    for (int n = 0; n < 10; ++n) EXPECT_TRUE(text(frame(n)) == "precious") << n << " replaced";
    // Writable, the whole sequence is replaced.
    ASSERT_EQ(chmod(frame(6).c_str(), 0644), 0);
    r = support::run(l);
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_EQ(files(directory), listing);
    for (int n = 0; n < 10; ++n) EXPECT_FALSE(text(frame(n)) == "precious") << n << " kept";
}

TEST(Unreplaceable, AnotherUsersFileInAStickyDirectoryIsLeftAloneBeforeTheRun) {
    if (!as_root()) GTEST_SKIP() << "only root may make another user's file to try";
    User user = ordinary_user();
    std::string directory = users_directory("sticky");
    ASSERT_EQ(chmod(directory.c_str(), 01777), 0);
    // Root's file, which the user may write but, in a sticky directory, not replace.
    std::string path = directory + "/shared.raw";
    make_file(path, 0666);
    auto listing = files(directory);
    left_alone(support::run(as(user, recording(path))), directory, path, listing,
               "cannot replace: it belongs to another user, in a directory where only a file's "
               "owner may replace it (sticky, as /tmp is)");
    // The user's own file there is theirs to replace.
    std::string own = directory + "/own.raw";
    make_file(own, 0644, &user);
    auto r = support::run(as(user, recording(own)));
    EXPECT_EQ(r.exit_status, 0) << r.errors;
    EXPECT_TRUE(support::whole_raw("wirecube", support::read_file(own)));
}

TEST(Unreplaceable, AMarkedFileOrDirectoryIsLeftAloneBeforeTheRun) {
    if (!as_root()) GTEST_SKIP() << "only root may mark a file immutable or append-only";
    std::string directory = support::temporary_directory("marked");
    std::string path = directory + "/turn.raw";
    make_file(path, 0644);
    if (!mark(path, "+i"))
        GTEST_SKIP() << "the file system under " << directory << " keeps no immutable mark";
    auto listing = files(directory);
    // Root may write any file, but not one marked so.
    left_alone(support::run(recording(path)), directory, path, listing,
               "cannot write: Operation not permitted (it is marked immutable)");
    ASSERT_TRUE(mark(path, "-i"));
    ASSERT_TRUE(mark(path, "+a"));
    left_alone(support::run(recording(path)), directory, path, listing,
               "cannot write: Operation not permitted (it is marked append-only)");
    ASSERT_TRUE(mark(path, "-a"));
    // A directory that only grows lets nothing be renamed in it: not even a new name is made.
    ASSERT_TRUE(mark(directory, "+a"));
    std::string fresh = directory + "/fresh.raw";
    auto r = support::run(recording(fresh));
    mark(directory, "-a");
    EXPECT_EQ(r.exit_status, 1) << r.errors;
    EXPECT_EQ(r.errors, "wirecube: " + support::shown(fresh) +
                            ": cannot replace: its directory is marked append-only\n");
    EXPECT_EQ(files(directory), listing);
}

TEST(Unreplaceable, AFileWithAFileSystemMountedOnItIsLeftAloneBeforeTheRun) {
    std::string directory = support::temporary_directory("mounted");
    std::string path = directory + "/turn.raw";
    std::string over = directory + "/over";
    make_file(path, 0644);
    make_file(over, 0644);
    if (mount(over.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mount here: " << std::strerror(errno);
    auto listing = files(directory);
    auto r = support::run(recording(path));
    umount(path.c_str());
    left_alone(r, directory, path, listing, "cannot replace: another file system is mounted on it");
}

TEST(Unreplaceable, WhatStopsTheRenameOnlyAtTheEndLeavesTheWholeRecordingNamed) {
    // The target changes while the program records; the run is ended by a keystroke on its
    // standard input once the change is made.
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> change;
    };
    std::vector<Case> cases = {{"made a directory", [](const std::string& p) {
                                    return unlink(p.c_str()) == 0 && mkdir(p.c_str(), 0755) == 0 &&
                                           mkdir((p + "/inside").c_str(), 0755) == 0;
                                }}};
    if (as_root())
        cases.push_back({"marked immutable", [](const std::string& p) { return mark(p, "+i"); }});
    for (const Case& c : cases) {
        std::string directory = support::temporary_directory("at_the_end");
        std::string path = directory + "/turn.raw";
        std::string keys = directory + "/keys";
        make_file(path, 0644);
        make_file(keys, 0644);
        ASSERT_EQ(truncate(keys.c_str(), 0), 0);
        auto l = support::launch("cullcube", {{"CUBES_DISPLAY", "none"}, {"CUBES_RECORD", path}});
        l.input_file = keys;
        l.seconds_limit = 30;
        bool changed = false;
        std::thread changing([&] {
            // The temporary beside the file, with a whole frame in it, says the recording has
            // begun: a keystroke before the first frame would leave nothing to keep.
            support::wait_until([&] {
                return files(directory).size() == 3 && support::raw_frames_recorded(path, 1);
            });
            changed = c.change(path);
            int fd = open(keys.c_str(), O_WRONLY | O_APPEND);
            if (write(fd, "q", 1) != 1) changed = false;
            close(fd);
        });
        auto r = support::run(l);
        changing.join();
        if (c.what == std::string("marked immutable")) mark(path, "-i");
        if (!changed) {
            if (c.what == std::string("marked immutable")) continue; // no such marks here
            ADD_FAILURE() << c.what << ": the change could not be made";
            continue;
        }
        EXPECT_EQ(r.exit_status, 1) << c.what << ": " << r.errors;
        auto names = files(directory);
        ASSERT_EQ(names.size(), 3u) << c.what;
        std::string kept = directory + "/" + names[2];
        EXPECT_EQ(names[2].rfind("turn.raw.", 0), 0u) << names[2];
        std::string cause = c.what == std::string("marked immutable") ? "Operation not permitted"
                                                                      : "Is a directory";
        EXPECT_EQ(r.errors, "cullcube: " + support::shown(path) +
                                ": cannot rename into place: " + cause +
                                "; the recording is kept whole in " + support::shown(kept) + "\n");
        auto raw = support::read_file(kept);
        EXPECT_GT(raw.size(), 0u);
        EXPECT_TRUE(support::whole_raw("cullcube", raw)) << c.what;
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
        l.signals = {
            {sig, [](pid_t p, const support::Result&) { return support::blocked_opening(p); }}};
        l.seconds_limit = 10;
        auto r = support::run(l);
        EXPECT_EQ(r.exit_status, 128 + sig) << r.errors;
        EXPECT_EQ(r.errors, "");
        EXPECT_LT(r.seconds, 5);
        EXPECT_EQ(files(directory), std::vector<std::string>{"tube.raw"});
    }
}

} // namespace
