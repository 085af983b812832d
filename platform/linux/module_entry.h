// The entry points of a backend's module, C symbols, so that the stand-in can find them by name:
// the factory, giving a new display or recorder that the caller owns, and the link below.
#pragma once

#define CUBES_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

#include <cstddef>
#include <string>

#include "platform/linux/display.h"
#include "platform/linux/output_file.h"

namespace pc {

// What a module and the stand-in share although each has its own copy of the base: the
// stand-in's end for a display whose server went away, and the module's last resort for the
// output it may be writing when the program must end at once.
struct ModuleLink {
    void (*display_lost)(const std::string& cause); // the stand-in's, given to the module
    void (*remove_temporary_in_emergency)();        // the module's, given back
    void (*tell_output_in_emergency)(int fd, const char* prefix, std::size_t prefix_size);
};

} // namespace pc

// The second entry point of every module, called once when it is loaded.
#define CUBES_MODULE_LINK                                                                          \
    CUBES_MODULE_ENTRY void cubes_module_link(pc::ModuleLink* link) {                              \
        pc::display_lost = link->display_lost;                                                     \
        link->remove_temporary_in_emergency = pc::remove_temporary_in_emergency;                   \
        link->tell_output_in_emergency = pc::tell_output_in_emergency;                             \
    }
