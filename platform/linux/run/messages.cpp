// What the stand-in says, on stderr under the program's name. While a terminal may be in graphics
// use for the run, what is to be said is kept until the screen is given back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/common/session.h"
#include "platform/common/text.h"
#include "platform/linux/run/emergency_clean_ups.h"
#include "platform/linux/run/run.h"
#include "platform/linux/run/showable.h"

namespace pc::standin {

namespace {
std::vector<std::string> kept; // said once the screen is given back
// The program's name as messages show it, escaped.
std::string name;
} // namespace

void take_program_name() {
    name = showable(program_invocation_short_name);
    // Cut as the emergency lines hold it, so that every line names the program alike.
    if (name.size() > longest_emergency_name) name.resize(longest_emergency_name);
    name_emergency_lines(name.data(), name.size());
}

const char* program_name() { return name.empty() ? program_invocation_short_name : name.c_str(); }

void say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", program_name(), without_controls(line).c_str());
}

void report(const std::string& line) {
    if (session.in_mode_13h)
        kept.push_back(line);
    else
        say(line);
}

void say_kept_messages() {
    for (const auto& m : kept) say(m);
    kept.clear();
}

} // namespace pc::standin

namespace pc {

// Before main runs, with no memory to spare: nothing of the run is set up yet, and nothing may
// be allocated, so the line is made on the stack.
void no_memory_for_frame(std::size_t bytes) {
    const char* program = program_invocation_short_name;
    char name[longest_emergency_name + 1];
    show(name, sizeof name, program, std::strlen(program), Showing::quoted);
    char line[80];
    no_frame_line(line, sizeof line, bytes);
    std::fprintf(stderr, "%s: %s\n", name, line);
    std::exit(exit_failed);
}

} // namespace pc
