#include "platform/output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pc {

namespace {

// The temporary file in progress, as a signal handler may read it: a fixed buffer, marked valid
// only once complete. Outputs are written one at a time, so one slot serves.
char temporary_in_progress[4096];
volatile std::sig_atomic_t temporary_valid = 0;

void note_temporary(const std::string& path) {
    temporary_valid = 0;
    if (path.empty() || path.size() >= sizeof temporary_in_progress) return;
    std::memcpy(temporary_in_progress, path.c_str(), path.size() + 1);
    temporary_valid = 1;
}

} // namespace

void remove_temporary_in_emergency() {
    if (temporary_valid) unlink(temporary_in_progress);
}

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::fail(const char* what, int code, std::string& error) {
    error = path_ + ": " + what + std::strerror(code);
    return false;
}

bool OutputFile::open(const std::string& path, std::string& error) {
    abandon();
    path_ = path;
    struct stat status;
    int fd;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) return fail("", EISDIR, error);
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return fail("cannot open: ", errno, error);
    } else {
        std::string model = path + ".XXXXXX";
        fd = mkostemp(model.data(), O_CLOEXEC);
        if (fd < 0) return fail("cannot create: ", errno, error);
        // mkstemp makes the file private; give it the mode a new file would get.
        mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        temporary_ = model;
        note_temporary(temporary_);
    }
    stdio_stream_ = fdopen(fd, "wb");
    if (!stdio_stream_) {
        int code = errno;
        ::close(fd);
        abandon();
        return fail("cannot open: ", code, error);
    }
    constexpr std::size_t buffer_size = 1 << 16;
    if (!buffer_) buffer_ = std::make_unique<char[]>(buffer_size);
    std::setvbuf(stdio_stream_, buffer_.get(), _IOFBF, buffer_size);
    return true;
}

bool OutputFile::write(const void* bytes, std::size_t size, std::string& error) {
    if (!stdio_stream_) return fail("write failed: ", EBADF, error);
    if (std::fwrite(bytes, 1, size, stdio_stream_) != size) {
        int code = errno ? errno : EIO;
        return fail("write failed: ", code, error);
    }
    return true;
}

bool OutputFile::finish(std::string& error) {
    if (!stdio_stream_) return fail("write failed: ", EBADF, error);
    errno = 0;
    bool ok = std::fflush(stdio_stream_) == 0 && !std::ferror(stdio_stream_);
    int code = errno ? errno : EIO;
    if (ok && !temporary_.empty() && fsync(fileno(stdio_stream_)) != 0) {
        ok = false;
        code = errno;
    }
    if (std::fclose(stdio_stream_) != 0 && ok) {
        ok = false;
        code = errno;
    }
    stdio_stream_ = nullptr;
    if (!ok) {
        abandon();
        return fail("write failed: ", code, error);
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
            code = errno;
            abandon();
            return fail("cannot rename into place: ", code, error);
        }
        note_temporary("");
        temporary_.clear();
    }
    return true;
}

void OutputFile::abandon() {
    if (stdio_stream_) {
        std::fclose(stdio_stream_);
        stdio_stream_ = nullptr;
    }
    if (!temporary_.empty()) {
        note_temporary("");
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace pc
