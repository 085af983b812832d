#include "platform/linux/record/recorder.h"
#include "platform/linux/run/showable.h"

#include "platform/linux/modules/modules.h"

namespace pc {

std::unique_ptr<Recorder> make_recorder(const Settings& settings, std::string& error) {
    std::unique_ptr<Recorder> r;
    const char* format = "";
    switch (settings.recording_format) {
    case RecordingFormat::raw:
        r = make_raw_recorder(), format = "raw";
        break;
    case RecordingFormat::png:
        r = load_png_recorder(), format = "PNG";
        break;
    case RecordingFormat::gif:
        r = load_gif_recorder(), format = "GIF";
        break;
    }
    if (!r)
        error = showable(settings.recording) + ": " +
                why_not_loaded((format + std::string(" recording")).c_str());
    return r;
}

} // namespace pc
