#include "platform/display.h"
#include "platform/module_entry.h"

CUBES_MODULE_ENTRY pc::Display* cubes_window_display() {
    return pc::make_window_display().release();
}

CUBES_MODULE_LINK
