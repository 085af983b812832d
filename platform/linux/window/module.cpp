#include "platform/linux/display/display.h"
#include "platform/linux/modules/module_entry.h"

CUBES_MODULE_ENTRY pc::Display* cubes_window_display() {
    return pc::make_window_display().release();
}
