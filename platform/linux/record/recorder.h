// A recorder of CUBES_RECORD: receives every presented frame once, in order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/common/settings.h"

namespace pc {

class Recorder {
  public:
    virtual ~Recorder() = default;
    // False, with a one-line cause naming the file, when it cannot be created.
    virtual bool open(const std::string& path, const Settings& settings, std::string& error) = 0;
    // One presented frame: 64000 palette indices, 320 a row.
    virtual bool image(const std::uint8_t* pixels, std::string& error) = 0;
    // Completes the recording and puts it in place under its own name.
    virtual bool finish(std::string& error) = 0;
    // Leaves no partial file behind.
    virtual void abandon() = 0;
};

// The recorder of the settings' recording format, or null with a cause when this build has none.
std::unique_ptr<Recorder> make_recorder(const Settings& settings, std::string& error);

std::unique_ptr<Recorder> make_raw_recorder();
// Inside the PNG and GIF modules alone: the stand-in reaches them through load_png_recorder and
// load_gif_recorder.
std::unique_ptr<Recorder> make_png_recorder();
std::unique_ptr<Recorder> make_gif_recorder();

} // namespace pc
