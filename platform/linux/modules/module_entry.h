// The entry point of a backend's module, a C symbol so that the stand-in can find it by name: the
// factory, giving a new display or recorder that the caller owns. Everything else the module uses
// of the machine is the program's own (the base, exported by the program), so nothing is handed
// over at loading.
#pragma once

#define CUBES_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
