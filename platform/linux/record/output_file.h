// An output file that is never left half-written under its own name: it is written under a
// temporary name beside it and renamed into place only once complete, with the owner, group
// and permissions of the file it replaces; a link is written through, as the shell and cp do,
// and a link to nothing is left alone. A file the user may not write is not replaced, nor
// one the rename could not replace. A path that leads to something other than a regular file (a
// device such as /dev/null, a pipe) is written directly; a named pipe is waited for until it has a
// reader.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <sys/types.h>

namespace pc {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // False with a one-line cause naming the file (escaped); a signal ends the wait for a
    // named pipe's reader when it interrupts system calls.
    bool open(const std::string& path, std::string& error);
    bool write(const void* bytes, std::size_t size, std::string& error);
    // Writes what is buffered, closes and renames into place; false with the cause if any
    // write failed, or if the rename did, the whole recording then kept under the name the
    // cause gives.
    bool finish(std::string& error);
    // Closes and removes the temporary file.
    void abandon();
    const std::string& path() const { return path_; }

  private:
    bool fail(const char* what, int code, std::string& error);
    // The same, and why in brackets when why is given.
    bool fail(const char* what, int code, std::string& error, const char* why);
    bool flush(int& code);

    int descriptor_ = -1;
    std::string path_;
    std::string temporary_; // empty when writing directly
    std::string place_;     // the name it is renamed to: the path's, or its link's file
    mode_t mode_ = 0;       // the temporary's, for the file put in place
    // Written a buffer at a time, given at the opening, so that nothing is allocated inside
    // the frame loop; a program ending at once writes what it holds into a kept temporary.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace pc
