// A display of the stand-in PC: opens at the switch into mode 13h, shows video memory at every
// refresh, reports keystrokes, and gives the screen back at the switch to text mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/settings.h"

namespace pc {

class Display {
  public:
    virtual ~Display() = default;
    // False, with a one-line cause, when the display cannot open; nothing is left changed then.
    virtual bool open(const Settings& settings, const char* title, std::string& error) = 0;
    // One refresh: 64000 palette indices, 320 a row. False, with a cause, when the display has
    // failed for good (the run then ends).
    virtual bool show(const std::uint8_t* image, std::string& error) = 0;
    // A keystroke is waiting; it is not consumed.
    virtual bool key() = 0;
    // Blocks until the deadline without spinning, keeping the display alive meanwhile.
    virtual void wait_until(clock::time_point deadline);
    // Gives the screen back as it was before open.
    virtual void close() = 0;
    // The last resort when the program must end at once (a second signal during shut-down):
    // gives the screen back using async-signal-safe calls only. No-op where nothing needs it.
    virtual void emergency() {}
};

std::unique_ptr<Display> make_headless_display();
// Null when the backend is not part of this build.
std::unique_ptr<Display> make_window_display();
std::unique_ptr<Display> make_terminal_display();

} // namespace pc
