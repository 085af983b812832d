// An output file that is never left half-written under its own name: it is written under a
// temporary name beside it and renamed into place only once complete. A path that names
// something other than a regular file (a device such as /dev/null, a pipe) is written directly.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace pc {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    bool open(const std::string& path, std::string& error);
    bool write(const void* bytes, std::size_t size, std::string& error);
    // For libraries that write through stdio themselves; errors show at finish.
    std::FILE* stdio_stream() const { return stdio_stream_; }
    // Flushes, closes and renames into place; false with the cause if any write failed.
    bool finish(std::string& error);
    // Closes and removes the temporary file.
    void abandon();
    const std::string& path() const { return path_; }

  private:
    bool fail(const char* what, int code, std::string& error);

    std::FILE* stdio_stream_ = nullptr;
    std::string path_;
    std::string temporary_; // empty when writing directly
    // The stream's buffer, given at the opening: stdio would otherwise allocate one at the
    // first write, inside the frame loop.
    std::unique_ptr<char[]> buffer_;
};

// Removes the temporary file being written, if any, using async-signal-safe calls only: for a
// program ending at once on a signal, so that no partial file is left behind.
void remove_temporary_in_emergency();

} // namespace pc
