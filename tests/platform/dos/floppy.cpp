#include "tests/platform/dos/floppy.h"

#include <fstream>
#include <iterator>

namespace dos_test {

namespace {

// The standard 1.44 MB layout: one boot sector, two FATs of 9 sectors, 224 root entries.
constexpr std::size_t sector = 512, sectors = 2880;
constexpr std::size_t fats[] = {1 * sector, 10 * sector};
constexpr std::size_t root = 19 * sector, root_entries = 224;
constexpr std::size_t data = root + root_entries * 32; // cluster 2

void put16(std::vector<char>& b, std::size_t at, unsigned v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8 & 0xFF);
}

unsigned get16(const std::vector<char>& b, std::size_t at) {
    return unsigned(static_cast<unsigned char>(b[at])) |
           unsigned(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Name and extension, each padded with spaces, as a directory entry holds them.
std::string padded(const std::string& name) {
    std::size_t dot = name.find('.');
    std::string base = name.substr(0, dot);
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    return (base + "        ").substr(0, 8) + (extension + "   ").substr(0, 3);
}

void entry(std::vector<char>& b, std::size_t at, const std::string& eleven, std::uint8_t attributes,
           unsigned cluster) {
    for (std::size_t i = 0; i < 11; ++i) b[at + i] = eleven[i];
    b[at + 11] = char(attributes);
    put16(b, at + 26, cluster);
}

} // namespace

bool make_floppy(const std::string& path, const std::vector<FloppyEntry>& entries) {
    std::vector<char> b(sector * sectors, 0);
    const char boot[] = "\xEB\x3C\x90MSDOS5.0";
    for (std::size_t i = 0; i < 11; ++i) b[i] = boot[i];
    put16(b, 11, sector);
    b[13] = 1;       // sectors a cluster
    put16(b, 14, 1); // reserved sectors
    b[16] = 2;       // FATs
    put16(b, 17, root_entries);
    put16(b, 19, sectors);
    b[21] = char(0xF0);
    put16(b, 22, 9);  // sectors a FAT
    put16(b, 24, 18); // sectors a track
    put16(b, 26, 2);  // heads
    b[510] = char(0x55);
    b[511] = char(0xAA);
    unsigned next_cluster = 2;
    std::vector<unsigned> ends; // clusters that are a chain of one
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FloppyEntry& e = entries[i];
        unsigned cluster = 0;
        // A directory has a cluster of its own, holding . and ..; a file stays empty.
        if (e.attributes & 0x10) {
            cluster = next_cluster++;
            ends.push_back(cluster);
            std::size_t at = data + (cluster - 2) * sector;
            entry(b, at, ".          ", 0x10, cluster);
            entry(b, at + 32, "..         ", 0x10, 0);
        }
        entry(b, root + 32 * i, padded(e.name), e.attributes, cluster);
    }
    for (std::size_t fat : fats) {
        b[fat] = char(0xF0);
        b[fat + 1] = char(0xFF);
        b[fat + 2] = char(0xFF);
        // FAT12: entry n is 12 bits at byte n * 3 / 2, the high ones for odd n.
        for (unsigned n : ends) {
            std::size_t at = fat + n * 3 / 2;
            unsigned v = get16(b, at);
            v = n & 1 ? (v & 0x000F) | 0xFFF0 : (v & 0xF000) | 0x0FFF;
            put16(b, at, v);
        }
    }
    std::ofstream f(path, std::ios::binary);
    f.write(b.data(), std::streamsize(b.size()));
    return bool(f);
}

std::vector<FloppyEntry> floppy_root(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<FloppyEntry> found;
    if (b.size() != sector * sectors) return found;
    for (std::size_t i = 0; i < root_entries; ++i) {
        std::size_t at = root + 32 * i;
        if (b[at] == 0) break;
        if (static_cast<unsigned char>(b[at]) == 0xE5) continue; // deleted
        std::string base = std::string(&b[at], 8), extension = std::string(&b[at + 8], 3);
        base.erase(base.find_last_not_of(' ') + 1);
        extension.erase(extension.find_last_not_of(' ') + 1);
        FloppyEntry e;
        e.name = extension.empty() ? base : base + "." + extension;
        e.attributes = std::uint8_t(b[at + 11]);
        e.size = std::uint32_t(get16(b, at + 28)) | std::uint32_t(get16(b, at + 30)) << 16;
        found.push_back(e);
    }
    return found;
}

} // namespace dos_test
