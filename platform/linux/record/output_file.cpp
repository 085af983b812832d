#include "platform/linux/record/output_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/run/showable.h"

namespace pc {

namespace {

// The output in progress, as a signal handler may read it: fixed buffers, marked valid only once
// complete. Outputs are written one at a time, so one slot serves.
char temporary_in_progress[PATH_MAX + 16];
char note_in_progress[2 * PATH_MAX + 256];
volatile std::sig_atomic_t descriptor_in_progress = -1;
// The buffer of the output in progress: its first `buffered` bytes go at `buffered_at` in the
// file. Published in an order that keeps them true whenever a signal looks.
constexpr std::size_t buffer_size = 1 << 16;
const char* volatile buffer_in_progress = nullptr;
volatile std::size_t buffered = 0;
volatile off_t buffered_at = 0;
volatile std::sig_atomic_t temporary_valid = 0;
volatile std::sig_atomic_t note_valid = 0;

void note_output(int fd, const std::string& temporary, const std::string& note) {
    temporary_valid = 0;
    note_valid = 0;
    buffered = 0;
    buffered_at = 0;
    descriptor_in_progress = fd;
    if (!temporary.empty() && temporary.size() < sizeof temporary_in_progress) {
        std::memcpy(temporary_in_progress, temporary.c_str(), temporary.size() + 1);
        temporary_valid = 1;
    }
    if (!note.empty() && note.size() < sizeof note_in_progress) {
        std::memcpy(note_in_progress, note.c_str(), note.size() + 1);
        note_valid = 1;
    }
}

void forget_output() {
    note_output(-1, "", "");
    buffer_in_progress = nullptr;
}

// What the name leads to, opened for writing without waiting: a named pipe nobody reads yet is
// waited for (a signal ends the wait). Returns the descriptor, or -1 with errno.
int open_existing(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENXIO) fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    return fd;
}

// The name of the file a descriptor holds, links followed, as the kernel found it at the
// opening; else, without /proc, the path's links followed now.
std::string name_of(int fd, const std::string& path) {
    char name[PATH_MAX];
    std::string held = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = fd >= 0 ? readlink(held.c_str(), name, sizeof name - 1) : -1;
    if (n > 0 && name[0] == '/') return std::string(name, std::size_t(n));
    if (realpath(path.c_str(), name)) return name;
    return path;
}

bool is_link(const std::string& path) {
    struct stat entry;
    return lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
}

constexpr const char* acl_name = "system.posix_acl_access";

// The longest file name the directory takes.
std::size_t name_max(const std::string& directory) {
    long n = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    return n > 0 ? std::size_t(n) : std::size_t(NAME_MAX);
}

// Why the file, or the directory, may not be changed whatever its permissions say, if it is
// marked so (chattr); null when it is not, or cannot be asked.
const char* marked(const std::string& path, bool directory) {
    int fd = ::open(path.empty() ? "." : path.c_str(),
                    O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return nullptr;
    int flags = 0;
    bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (!known) return nullptr;
    if (flags & FS_IMMUTABLE_FL)
        return directory ? "its directory is marked immutable" : "it is marked immutable";
    if (flags & FS_APPEND_FL)
        return directory ? "its directory is marked append-only" : "it is marked append-only";
    return nullptr;
}

// What would make the rename into place fail once the recording is made, as far as it can be
// known before: null when nothing is in the way.
const char* unreplaceable(const std::string& directory, const std::string& name) {
    std::string place = directory.empty() ? "." : directory;
    // A directory that only grows lets no name be renamed out of it, not even the temporary's.
    if (const char* why = marked(place, true)) return why;
    struct statx entry;
    if (statx(AT_FDCWD, (directory + name).c_str(), AT_SYMLINK_NOFOLLOW, STATX_UID | STATX_MODE,
              &entry) != 0)
        return nullptr; // nothing there yet
    if ((entry.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
        (entry.stx_attributes & STATX_ATTR_MOUNT_ROOT))
        return "another file system is mounted on it";
    // In a sticky directory (as /tmp is) only a name's owner, or the directory's, may replace it.
    struct stat holder;
    uid_t user = geteuid();
    if (stat(place.c_str(), &holder) == 0 && (holder.st_mode & S_ISVTX) && user != 0 &&
        entry.stx_uid != user && holder.st_uid != user)
        return "it belongs to another user, in a directory where only a file's owner may "
               "replace it (sticky, as /tmp is)";
    return nullptr;
}

// The access list of the file at the path (the permissions given to other named users and
// groups), as the file system stores it; empty when it has none.
std::vector<char> access_list(const std::string& path) {
    std::vector<char> list;
    ssize_t n = getxattr(path.c_str(), acl_name, nullptr, 0);
    if (n > 0) {
        list.resize(std::size_t(n));
        n = getxattr(path.c_str(), acl_name, list.data(), list.size());
        list.resize(n > 0 ? std::size_t(n) : 0);
    }
    return list;
}

// The old file's extended attributes besides its access list (a user's notes, its security
// label), each as far as the process may set it.
void keep_attributes(int fd, const std::string& path) {
    ssize_t n = listxattr(path.c_str(), nullptr, 0);
    if (n <= 0) return;
    std::vector<char> names(static_cast<std::size_t>(n));
    n = listxattr(path.c_str(), names.data(), names.size());
    std::vector<char> value;
    for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(&names[std::size_t(i)])) + 1) {
        const char* name = &names[std::size_t(i)];
        if (!std::strcmp(name, acl_name)) continue;
        ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
        if (size < 0) continue;
        value.resize(std::size_t(size));
        size = getxattr(path.c_str(), name, value.data(), value.size());
        if (size >= 0) fsetxattr(fd, name, value.data(), std::size_t(size), 0);
    }
}

// The old file's marks that say how to keep it (chattr: not dumped, no access times, written
// synchronously, compressed, not copied on write), set while the new one is still empty.
void keep_marks(int fd, const std::string& path) {
    constexpr int kept = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_NOCOMP_FL |
                         FS_NOCOW_FL | FS_SECRM_FL | FS_UNRM_FL;
    int old = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (old < 0) return;
    int marks = 0, now = 0;
    if (ioctl(old, FS_IOC_GETFLAGS, &marks) == 0 && (marks & kept) &&
        ioctl(fd, FS_IOC_GETFLAGS, &now) == 0) {
        now |= marks & kept;
        ioctl(fd, FS_IOC_SETFLAGS, &now);
    }
    ::close(old);
}

// The new file takes the place of the old one as editors keep it: its owner and group where the
// process may set them, its access list, its other attributes and marks, then its mode (a change of
// owner clears set-user-ID bits); with no old one, the mode a new file gets. mkstemp made it
// private until now. Gives the mode.
mode_t take_place(int fd, const std::string& path, const struct stat* old) {
    mode_t mode;
    if (old) {
        if (fchown(fd, old->st_uid, old->st_gid) != 0) {
            int ignore = fchown(fd, uid_t(-1), old->st_gid);
            (void)ignore;
        }
        // The list, or none as before, whatever the directory would give a new file.
        std::vector<char> list = access_list(path);
        if (list.empty())
            fremovexattr(fd, acl_name);
        else
            fsetxattr(fd, acl_name, list.data(), list.size(), 0);
        keep_attributes(fd, path);
        keep_marks(fd, path);
        mode = old->st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    return mode;
}

// When nothing half-made is kept: the temporary file being written is removed, if any.
void remove_temporary() {
    if (temporary_valid) unlink(temporary_in_progress);
}

// When what was recorded so far is kept: one line saying what is left of the output being
// written, the temporary file kept under its own name, or an output written directly that is
// cut short. Nothing when no output is in progress; an empty temporary file is removed instead.
void tell_output() {
    if (!note_valid) return;
    if (temporary_valid) {
        int output = descriptor_in_progress;
        // What the buffer holds goes where it belongs: written again at the same place if the
        // program was writing it, which changes nothing.
        const char* pending = buffer_in_progress;
        std::size_t n = buffered;
        if (output >= 0 && pending && n > 0) {
            ssize_t ignore = pwrite(output, pending, n, buffered_at);
            (void)ignore;
        }
        // A temporary file that holds nothing is not worth keeping.
        struct stat status;
        if (output < 0 || (fstat(output, &status) == 0 && status.st_size == 0)) {
            unlink(temporary_in_progress);
            return;
        }
    }
    say_in_emergency(note_in_progress);
}

// The output's clean-up for a program ending at once.
void leave_output(Ending why) {
    if (why == Ending::second_signal)
        tell_output();
    else
        remove_temporary();
}

} // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::fail(const char* what, int code, std::string& error) {
    error = showable(path_) + ": " + what + std::strerror(code);
    return false;
}

bool OutputFile::fail(const char* what, int code, std::string& error, const char* why) {
    fail(what, code, error);
    if (why) error += std::string(" (") + why + ")";
    return false;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    at_emergency(leave_output);
    abandon();
    path_ = path;
    // What the name leads to is looked at through the descriptor opened, not the name, so that
    // a name swapped meanwhile cannot send the frames elsewhere.
    bool replace = false; // a regular file, or none: written beside it, then renamed into place
    bool keep = false;    // a regular file: the new one takes its owner, group and mode
    // The name replaced: a link's file, as the shell and cp write through a link, not the link.
    std::string place = path;
    struct stat status;
    int fd = open_existing(path);
    if (fd >= 0) {
        if (fstat(fd, &status) != 0) {
            int code = errno;
            ::close(fd);
            return fail("cannot open: ", code, error);
        }
        if (S_ISREG(status.st_mode)) {
            replace = keep = true;
            if (is_link(path)) place = name_of(fd, path);
            ::close(fd);
        } else {
            // A device, a pipe: what was opened is written, and waited for like any output.
            int flags = fcntl(fd, F_GETFL);
            if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        }
    } else if (errno == ENOENT) {
        // Made in its place, the file would take the link's name and the link be lost; cp
        // leaves such a link alone too.
        if (is_link(path)) {
            error = showable(path_) + ": cannot create: it is a link to a file that does not exist";
            return false;
        }
        replace = true;
    } else {
        int code = errno;
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            // A program being run is replaced whole, as an installer replaces it; a file the
            // user may not write is left alone, as the shell and cp leave it.
            if (code != ETXTBSY) return fail("cannot write: ", code, error, marked(path, false));
            replace = keep = true;
            if (is_link(path)) place = name_of(-1, path);
        } else if (code == EISDIR) {
            return fail("", EISDIR, error);
        } else {
            return fail("cannot open: ", code, error);
        }
    }
    std::string note;
    if (replace) {
        // Beside the file, in its directory, made anew and not through any link, and under a
        // name the directory takes however long the file's own is.
        std::size_t slash = place.rfind('/');
        std::string directory = slash == std::string::npos ? "" : place.substr(0, slash + 1);
        std::string name = place.substr(directory.size());
        // Whatever would stop the rename at the end is found out now, before anything is shown.
        if (const char* why = unreplaceable(directory, name)) {
            error = showable(path_) + ": cannot replace: " + why;
            return false;
        }
        constexpr std::size_t suffix = 7; // ".XXXXXX"
        std::size_t most = name_max(directory);
        if (most > suffix && name.size() + suffix > most) name.resize(most - suffix);
        std::string model = directory + name + ".XXXXXX";
        fd = mkostemp(model.data(), O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            int code = errno;
            return fail(keep ? "cannot make its replacement in its directory: " : "cannot create: ",
                        code, error, marked(directory, true));
        }
        // Known at once to the last resort, before anything more is allocated.
        note_output(fd, model, "");
        mode_ = take_place(fd, place, keep ? &status : nullptr);
        temporary_ = model;
        place_ = place;
        note = "stopped at once: the recording so far is kept, unfinished, in " +
               showable(temporary_) + "\n";
    } else {
        note = "stopped at once: the recording into " + showable(path_) + " is cut short\n";
    }
    descriptor_ = fd;
    used_ = 0;
    if (!buffer_) buffer_ = std::make_unique<char[]>(buffer_size);
    note_output(fd, temporary_, note);
    buffer_in_progress = buffer_.get();
    return true;
}

bool OutputFile::flush(int& code) {
    std::size_t done = 0;
    while (done < used_) {
        ssize_t k = ::write(descriptor_, buffer_.get() + done, used_ - done);
        if (k > 0) {
            done += std::size_t(k);
        } else if (k < 0 && errno == EINTR) {
            continue;
        } else {
            code = k < 0 ? errno : EIO;
            return false;
        }
    }
    // Emptied before it moves on, so that a signal never sees old bytes at the new place.
    buffered = 0;
    buffered_at = buffered_at + off_t(used_);
    used_ = 0;
    return true;
}

bool OutputFile::write(const void* bytes, std::size_t size, std::string& error) {
    if (descriptor_ < 0) return fail("write failed: ", EBADF, error);
    auto* p = static_cast<const char*>(bytes);
    while (size > 0) {
        if (used_ == buffer_size) {
            int code = 0;
            if (!flush(code)) return fail("write failed: ", code, error);
        }
        std::size_t n = std::min(size, buffer_size - used_);
        std::memcpy(buffer_.get() + used_, p, n);
        used_ += n;
        buffered = used_;
        p += n;
        size -= n;
    }
    return true;
}

bool OutputFile::finish(std::string& error) {
    if (descriptor_ < 0) return fail("write failed: ", EBADF, error);
    int code = 0;
    bool ok = flush(code);
    // A write by a process that may not keep set-user-ID bits clears them: they are set again.
    if (ok && !temporary_.empty() && (mode_ & (S_ISUID | S_ISGID))) fchmod(descriptor_, mode_);
    if (ok && !temporary_.empty() && fsync(descriptor_) != 0) {
        ok = false;
        code = errno;
    }
    // Past this point the output is complete or abandoned: nothing is left to tell of it.
    if (temporary_.empty()) forget_output();
    if (::close(descriptor_) != 0 && ok) {
        ok = false;
        code = errno;
    }
    descriptor_ = -1;
    if (!ok) {
        abandon();
        return fail("write failed: ", code, error);
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), place_.c_str()) != 0) {
            // Whatever stopped it came up during the run: the recording is whole, and kept
            // under the name it was written under, unless that went with its directory.
            code = errno;
            fail("cannot rename into place: ", code, error);
            struct stat kept;
            if (lstat(temporary_.c_str(), &kept) == 0)
                error += "; the recording is kept whole in " + showable(temporary_);
            forget_output();
            temporary_.clear();
            return false;
        }
        forget_output();
        temporary_.clear();
    }
    return true;
}

void OutputFile::abandon() {
    if (descriptor_ >= 0 || !temporary_.empty()) forget_output();
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        descriptor_ = -1;
    }
    used_ = 0;
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace pc
