// The modules hold their backend's code alone and take the rest of the machine from the program
// that loads them: every module this build made loads into a program with the stand-in, its
// every symbol found there, and the one the program gets is made; a module that is not there is
// not part of this build, in the one form every missing backend is said in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/linux/modules/modules.h"

namespace {

struct Module {
    const char* name; // cubes_<name>.so
    bool (*load)();   // made from the module, as the stand-in makes it
    const char* what; // as messages name it
};

std::ostream& operator<<(std::ostream& os, const Module& m) { return os << m.name; }

class Modules : public testing::TestWithParam<Module> {};

TEST_P(Modules, LoadWhereBuiltAndAreNotPartOfTheBuildElsewhere) {
    const Module& m = GetParam();
    bool built = std::filesystem::exists(std::string(CUBES_BUILD_DIR) + "/cubes_" + m.name + ".so");
    bool made = m.load();
    if (built) {
        EXPECT_TRUE(made) << pc::why_not_loaded(m.what);
    } else {
        EXPECT_FALSE(made);
        EXPECT_EQ(pc::why_not_loaded(m.what), std::string(m.what) + " is not part of this build");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Each, Modules,
    testing::Values(Module{"window", [] { return bool(pc::load_window_display()); },
                           "the window display"},
                    Module{"png", [] { return bool(pc::load_png_recorder()); }, "PNG recording"},
                    Module{"gif", [] { return bool(pc::load_gif_recorder()); }, "GIF recording"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
