// The emergency registry: each clean-up registered runs once, in the order registered, told why
// the program ends; the lines said then begin with the program's name.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "platform/linux/run/emergency_clean_ups.h"

namespace {

using pc::Ending;

std::vector<std::string> ran;

void first(Ending why) { ran.push_back("first " + std::to_string(int(why))); }
void second(Ending why) { ran.push_back("second " + std::to_string(int(why))); }

TEST(Emergency, EachCleanUpRunsOnceInTheOrderRegisteredToldWhy) {
    pc::at_emergency(first);
    pc::at_emergency(second);
    pc::at_emergency(first);
    for (Ending why : {Ending::fault, Ending::out_of_memory, Ending::second_signal}) {
        ran.clear();
        pc::clean_up_in_emergency(why);
        std::string w = std::to_string(int(why));
        EXPECT_EQ(ran, (std::vector<std::string>{"first " + w, "second " + w}));
    }
}

// What say_in_emergency writes on stderr, caught through a pipe.
std::string said(const char* words, const char* more, const char* last) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    int saved = dup(STDERR_FILENO);
    dup2(ends[1], STDERR_FILENO);
    pc::say_in_emergency(words, more, last);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(ends[0]);
    return text;
}

TEST(Emergency, ALineBeginsWithTheNameCutToItsRoom) {
    struct Case {
        std::string name, expected;
    };
    std::string longest(pc::longest_emergency_name, 'n');
    for (const Case& c : {Case{"cullcube", "cullcube: ended (SIGSEGV)\n"},
                          Case{"", ": ended (SIGSEGV)\n"},
                          Case{longest + "more", longest + ": ended (SIGSEGV)\n"}}) {
        pc::name_emergency_lines(c.name.data(), c.name.size());
        EXPECT_EQ(said("ended (SIG", "SEGV", ")\n"), c.expected) << c.name;
    }
}

} // namespace
