#include "platform/linux/modules.h"

#include "platform/linux/module_entry.h"

#include <csignal>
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

// The last resorts of the modules loaded, as a signal handler may call them.
constexpr int most_modules = 8;
ModuleLink links[most_modules];
volatile std::sig_atomic_t links_made = 0;

// Each module has its own copy of the base: it is told the stand-in's end for a lost display,
// and tells its last resort.
void link(void* module) {
    auto entry = reinterpret_cast<void (*)(ModuleLink*)>(dlsym(module, "cubes_module_link"));
    if (!entry || links_made == most_modules) return;
    ModuleLink& l = links[links_made];
    l = ModuleLink{display_lost, nullptr, nullptr};
    entry(&l);
    links_made = links_made + 1;
}

// The entry point of cubes_<name>.so, beside the program or else in the build tree it came from.
// A module stays loaded for the rest of the run: what it made may live until the exit.
void* entry_point(const char* name, const char* symbol) {
    for (const std::string& directory :
         {program_directory(), std::string(CUBES_MODULE_DIRECTORY)}) {
        if (directory.empty()) continue;
        std::string path = directory + "/cubes_" + name + ".so";
        if (access(path.c_str(), F_OK) != 0) continue;
        if (void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            link(module);
            return dlsym(module, symbol);
        }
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

void remove_temporaries_in_emergency() {
    remove_temporary_in_emergency();
    for (int i = 0; i < links_made; i++)
        if (links[i].remove_temporary_in_emergency) links[i].remove_temporary_in_emergency();
}

void tell_outputs_in_emergency(int fd, const char* prefix, std::size_t prefix_size) {
    tell_output_in_emergency(fd, prefix, prefix_size);
    for (int i = 0; i < links_made; i++)
        if (links[i].tell_output_in_emergency)
            links[i].tell_output_in_emergency(fd, prefix, prefix_size);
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
