#include "platform/linux/modules/modules.h"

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

std::string load_failure;

// The entry point of cubes_<name>.so, beside the program or else in the build tree it came from.
// A module stays loaded for the rest of the run: what it made may live until the exit.
void* entry_point(const char* name, const char* symbol) {
    for (const std::string& directory :
         {program_directory(), std::string(CUBES_MODULE_DIRECTORY)}) {
        if (directory.empty()) continue;
        std::string path = directory + "/cubes_" + name + ".so";
        if (access(path.c_str(), F_OK) != 0) continue;
        // Every symbol resolved at once: one the program does not export fails here, said.
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return dlsym(module, symbol);
        // There but unloadable, such as a module copied without the library it needs.
        const char* why = dlerror();
        load_failure = why ? why : path + " cannot be loaded";
        return nullptr;
    }
    load_failure.clear();
    return nullptr;
}

template <typename Made> std::unique_ptr<Made> make(const char* name, const char* symbol) {
    auto factory = reinterpret_cast<Made* (*)()>(entry_point(name, symbol));
    return std::unique_ptr<Made>(factory ? factory() : nullptr);
}

} // namespace

std::string why_not_loaded(const char* what) {
    if (!load_failure.empty()) return what + std::string(" cannot be loaded: ") + load_failure;
    return what + std::string(" is not part of this build");
}

std::unique_ptr<Display> load_window_display() {
    return make<Display>("window", "cubes_window_display");
}
std::unique_ptr<Recorder> load_png_recorder() {
    return make<Recorder>("png", "cubes_png_recorder");
}
std::unique_ptr<Recorder> load_gif_recorder() {
    return make<Recorder>("gif", "cubes_gif_recorder");
}

} // namespace pc
