// Which display shows the run: the one CUBES_DISPLAY names, or else the first that can (a window
// where there is a display server, the terminal on standard output if it can show the picture,
// none).
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/linux/modules/modules.h"
#include "platform/linux/run/run.h"

namespace pc::standin {

std::unique_ptr<Display> open_display(std::string& error) {
    const Settings& settings = parts.settings;
    const char* title = program_name();
    auto attempt = [&](std::unique_ptr<Display> a, const char* name) -> std::unique_ptr<Display> {
        // Only the window comes from a module and may be missing.
        if (!a) {
            error = why_not_loaded((std::string("the ") + name + " display").c_str());
            return nullptr;
        }
        if (!a->open(settings, title, error)) {
            // Passed over for the next display, unless an ending signal came meanwhile: the run
            // ends then, before anything is shown.
            if (settings.display == DisplayMode::automatic && !signals.received &&
                a->failure_worth_saying())
                say(error);
            return nullptr;
        }
        return a;
    };
    switch (settings.display) {
    case DisplayMode::none:
        parts.display_silent = true;
        return attempt(make_headless_display(), "headless");
    case DisplayMode::window:
        return attempt(load_window_display(), "window");
    case DisplayMode::terminal:
        return attempt(make_terminal_display(), "terminal");
    case DisplayMode::automatic:
        break;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w))
        if (auto a = attempt(load_window_display(), "window")) return a;
    if (signals.received) return nullptr;
    // A terminal that cannot show the picture (TERM=dumb) is passed over, as none would be.
    std::string terminal = "standard output not a terminal";
    bool on_terminal = isatty(STDOUT_FILENO);
    if (on_terminal) {
        if (auto a = attempt(make_terminal_display(), "terminal")) return a;
        terminal = error;
    }
    parts.display_silent = true;
    // Nothing to see and, unless told, no end: say so rather than run on in silence.
    if (!parts.recorder && !settings.frames_set)
        say("nothing can show the picture (no display server, " + terminal +
            "): running unseen until Ctrl-C or input; " +
            (on_terminal ? "" : "CUBES_DISPLAY=terminal or ") + "CUBES_RECORD=turn.gif shows it");
    return attempt(make_headless_display(), "headless");
}

} // namespace pc::standin
