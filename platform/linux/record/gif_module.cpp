#include "platform/linux/modules/module_entry.h"
#include "platform/linux/record/recorder.h"

CUBES_MODULE_ENTRY pc::Recorder* cubes_gif_recorder() { return pc::make_gif_recorder().release(); }
