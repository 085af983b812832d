// A 1.44 MB floppy image for DOSBox to mount, its root holding a few empty files and
// directories with the attributes given, and its root read back once DOSBox is done with it.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dos_test {

struct FloppyEntry {
    std::string name;               // 8.3, upper case: "TURN.RAW"
    std::uint8_t attributes = 0x20; // 01h read-only, 10h directory, 20h archive
    std::uint32_t size = 0;
    bool operator==(const FloppyEntry&) const = default;
};

inline void PrintTo(const FloppyEntry& e, std::ostream* o) {
    *o << e.name << " (attributes " << std::hex << int(e.attributes) << std::dec << ", " << e.size
       << " bytes)";
}

// False if the image cannot be written.
bool make_floppy(const std::string& path, const std::vector<FloppyEntry>& entries);
// The entries of the root directory, in their order; empty if the image cannot be read.
std::vector<FloppyEntry> floppy_root(const std::string& path);

} // namespace dos_test
