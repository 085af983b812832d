#include "platform/recorder.h"

namespace pc {
namespace {

bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

} // namespace

std::unique_ptr<Recorder> make_recorder(const std::string& path, std::string& error) {
    std::unique_ptr<Recorder> e;
    const char* format = "";
    if (ends_with(path, ".raw"))
        e = make_raw_recorder(), format = "raw";
    else if (ends_with(path, ".png"))
        e = make_png_recorder(), format = "PNG";
    else if (ends_with(path, ".gif"))
        e = make_gif_recorder(), format = "GIF";
    else {
        error = path + ": recordings are .raw, .png or .gif files";
        return nullptr;
    }
    if (!e) error = path + ": " + format + " recording is not part of this build";
    return e;
}

} // namespace pc
