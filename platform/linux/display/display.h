// A display of the stand-in PC: opens at the switch into mode 13h, shows video memory at every
// refresh, reports keystrokes, and gives the screen back at the switch to text mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/refresh/clock.h"
#include "platform/common/settings.h"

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
    // gives the screen back using async-signal-safe calls only, waiting for nothing. No-op
    // where nothing needs it.
    virtual void emergency() {}
    // Job control: the program is about to stop; the screen is given back as before open and
    // nothing is drawn or read until take_again.
    virtual void give_back() {}
    // The program was continued (after give_back, or after a stop it could not see coming):
    // takes the screen again and draws it whole at the next show. False when the screen is not
    // the program's to take (it runs in the background); nothing is drawn or read then.
    virtual bool take_again() { return true; }
    // After a failed open: the cause is worth saying even where the display was only one to
    // try (CUBES_DISPLAY=auto) and another shows the run, because the attempt cost the user
    // time they would otherwise not understand (a display server that never answered).
    virtual bool failure_worth_saying() const { return false; }
};

// Set by the stand-in: a display whose server went away, inside a library that would end the
// process itself, ends the run here instead, with the recording completed, the one-line cause
// said and status 1. It does not return.
extern void (*display_lost)(const std::string& cause);

// Ending signals as a display's own waits see them. The stand-in's handlers call
// ending_signal_arrived (async-signal-safe); a display that waits on a server outside the
// program, which may have stopped answering, also polls ending_signal_descriptor, readable from
// the first ending signal on, so that no such wait outlasts the user's wish to end. The
// descriptor is made at its first call (-1 when it cannot be).
void ending_signal_arrived();
int ending_signal_descriptor();

std::unique_ptr<Display> make_headless_display();
std::unique_ptr<Display> make_terminal_display();
// Inside the window's module alone: the stand-in reaches it through load_window_display.
std::unique_ptr<Display> make_window_display();

} // namespace pc
