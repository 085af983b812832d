#include "platform/linux/display.h"
#include "platform/linux/module_entry.h"

CUBES_MODULE_ENTRY pc::Display* cubes_window_display() {
    return pc::make_window_display().release();
}
