#include "platform/modules.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace pc {
namespace {

std::string program_directory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string p(path, std::size_t(n));
    return p.substr(0, p.rfind('/'));
}

// The entry point of cubes_<name>.so, beside the program or else in the build tree it came from.
// A module stays loaded for the rest of the run: what it made may live until the exit.
void* entry_point(const char* name, const char* symbol) {
    for (const std::string& directory : {program_directory(), std::string(CUBES_MODULE_DIRECTORY)}) {
        if (directory.empty()) continue;
        std::string path = directory + "/cubes_" + name + ".so";
        if (access(path.c_str(), F_OK) != 0) continue;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return dlsym(module, symbol);
    }
    return nullptr;
}

template <typename Made> std::unique_ptr<Made> make(const char* name, const char* symbol) {
    auto factory = reinterpret_cast<Made* (*)()>(entry_point(name, symbol));
    return std::unique_ptr<Made>(factory ? factory() : nullptr);
}

} // namespace

std::unique_ptr<Display> load_window_display() {
    return make<Display>("window", "cubes_window_display");
}
std::unique_ptr<Recorder> load_png_recorder() { return make<Recorder>("png", "cubes_png_recorder"); }
std::unique_ptr<Recorder> load_gif_recorder() { return make<Recorder>("gif", "cubes_gif_recorder"); }

} // namespace pc
