// The one entry point of a backend's module: a C symbol, so that the stand-in can find it by
// name, giving a new display or recorder that the caller owns.
#pragma once

#define CUBES_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
