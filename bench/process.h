// Running the built programs, and this benchmark itself in its measuring modes, as whole
// processes: environment, standard streams, wall and CPU time.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

using Variables = std::vector<std::pair<std::string, std::string>>;

struct Command {
    std::vector<std::string> argv; // argv[0] is the path
    Variables env;                 // on top of ours, from which every CUBES_ setting is removed
    std::string input = "/dev/null";
    std::string output = "/dev/null";
    double seconds_limit = 120; // killed after this
};

struct Execution {
    int exit_status = -1;     // exit status, or 128 + signal number
    double seconds = 0; // wall
    double cpu = 0;      // user + system of the child
    std::string errors; // its standard error
};

Execution execute(const Command& c);

// The environment a child gets: ours without CUBES_ settings, then env on top.
std::vector<std::string> environment(const Variables& env);

// The line a program says when the display asked for was left out of this build.
bool not_in_build(const Execution& e);

std::string build_directory(); // where the programs and this benchmark are
std::string temporary_directory();         // a fresh one, removed at exit
std::string read_text(const std::string& path);
// key value lines, as the measuring modes write them
double value(const std::string& text, const std::string& key_name, double fallback = -1);

} // namespace bench
