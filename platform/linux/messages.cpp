// What the stand-in says, on stderr under the program's name. While a terminal may be in graphics
// use for the run, what is to be said is kept until the screen is given back.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/common/showable.h"
#include "platform/linux/run.h"

namespace pc::standin {

ProgramName name;

namespace {
std::vector<std::string> kept; // said once the screen is given back
}

void take_program_name() {
    std::string n = showable(program_invocation_short_name);
    if (n.size() + 3 > sizeof name.escaped) n.resize(sizeof name.escaped - 3);
    std::memcpy(name.escaped, n.c_str(), n.size() + 1);
    name.size = n.size();
}

const char* program_name() { return name.size ? name.escaped : program_invocation_short_name; }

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
