// The frame loop driven through a scripted PC: what it asks of the machine, in what order, and
// what it presents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/virtuel.h"
#include "geometry/matrice.h"
#include "platform/linux/machine.h"
#include "platform/pc.h"
#include "programs/boucle.h"
#include "programs/cullcube/dessine_objet.h"
#include "programs/facecube/dessine_objet.h"
#include "programs/wirecube/dessine_objet.h"
#include "tests/support/golden.h"

namespace {

// A PC whose keyboard answers after a set number of polls, and which keeps a log of calls and a
// copy of every frame the program presented.
struct Script {
    int key_at_poll = 0; // the poll that finds a key waiting (0: the first)
    int polls = 0;
    int readings = 0; // retrace reads
    bool read_to_copy = false;
    std::vector<std::string> log;
    std::vector<std::vector<std::uint8_t>> presented;
    float sine_at_mode_13h = -1;
    bool frame_released_at_text_mode = false;
};
Script script;

// What video memory holds after the present that followed the last retrace read.
void copy_if_presented() {
    if (!script.read_to_copy) return;
    script.read_to_copy = false;
    script.presented.emplace_back(pc::video_memory, pc::video_memory + 64000);
}

void scripted_int10h(std::uint16_t ax) {
    copy_if_presented();
    char text[16];
    std::snprintf(text, sizeof text, "int10h %04X", ax);
    script.log.push_back(text);
    if (ax == 0x0013) {
        std::memset(pc::video_memory, 0, 64000);
        script.sine_at_mode_13h = cubes::SinTable[90];
    }
    if (ax == 0x0003) script.frame_released_at_text_mode = cubes::virtuel == nullptr;
}

std::uint8_t scripted_inportb(std::uint16_t port) {
    copy_if_presented();
    script.log.push_back("retrace");
    ++script.readings;
    script.read_to_copy = port == pc::vga_status_port;
    return port == pc::vga_status_port ? pc::vertical_retrace_bit : 0xFF;
}

bool scripted_kbhit() {
    copy_if_presented();
    script.log.push_back("poll");
    return script.polls++ >= script.key_at_poll;
}

class Loop : public testing::Test {
  protected:
    void SetUp() override {
        script = Script{};
        before_ = pc::install_machine({&scripted_int10h, &scripted_inportb, &scripted_kbhit});
        if (!cubes::virtuel) cubes::alloue_virtuel();
        std::memset(cubes::SinTable, 0, sizeof cubes::SinTable);
        std::memset(cubes::CosTable, 0, sizeof cubes::CosTable);
    }
    void TearDown() override { pc::install_machine(before_); }

    void run(const std::string& program, int frames) {
        script.key_at_poll = frames;
        if (program == "wirecube")
            cubes::demo(cubes::wirecube::dessine_objet);
        else if (program == "facecube")
            cubes::demo(cubes::facecube::dessine_objet);
        else
            cubes::demo(cubes::cullcube::dessine_objet);
    }

  private:
    pc::Machine before_{};
};

TEST_F(Loop, KeyWaitingBeforeTheFirstFrameShowsNothing) {
    run("cullcube", 0);
    EXPECT_EQ(script.log, (std::vector<std::string>{"int10h 0013", "poll", "int10h 0003"}));
    EXPECT_TRUE(script.presented.empty());
    EXPECT_TRUE(script.frame_released_at_text_mode);
}

TEST_F(Loop, GraphicsModeComesBeforeTheTablesAreFilled) {
    run("wirecube", 1);
    EXPECT_EQ(script.sine_at_mode_13h, 0.0f);
    EXPECT_EQ(cubes::SinTable[90], 1.0f);
}

TEST_F(Loop, EachFramePollsThenWaitsForTheRetraceOnce) {
    run("facecube", 3);
    std::vector<std::string> expected{"int10h 0013"};
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {"poll", "retrace"});
    expected.insert(expected.end(), {"poll", "int10h 0003"});
    EXPECT_EQ(script.log, expected);
}

class LoopPrograms : public Loop, public testing::WithParamInterface<const char*> {};

// Frame n is the golden frame of angle n mod 360: 0 first, 359 for the 360th, 0 again for the
// 361st.
TEST_P(LoopPrograms, PresentsFrameNAtAngleNModulo360) {
    run(GetParam(), 362);
    ASSERT_EQ(script.presented.size(), 362u);
    std::vector<std::uint8_t> turn;
    for (const auto& frame : script.presented) turn.insert(turn.end(), frame.begin(), frame.end());
    EXPECT_TRUE(support::check_golden(GetParam(), turn));
}

INSTANTIATE_TEST_SUITE_P(Three, LoopPrograms, testing::Values("wirecube", "facecube", "cullcube"));

// The object matrix as each frame builds it, whichever program draws.
std::vector<std::vector<float>> matrices;
template <typename Object> void note_matrix(Object*) {
    matrices.emplace_back(&cubes::matrice[0][0], &cubes::matrice[0][0] + 16);
}

TEST_F(Loop, TheThreeProgramsBuildTheSameMatrixEachFrame) {
    script.key_at_poll = 361;
    matrices.clear();
    cubes::demo(note_matrix<cubes::fil::_objet>);
    auto fil = matrices;
    cubes::alloue_virtuel();
    script = Script{};
    script.key_at_poll = 361;
    matrices.clear();
    cubes::demo(note_matrix<cubes::plein::_objet>);
    ASSERT_EQ(fil.size(), 361u);
    EXPECT_EQ(fil, matrices);
    EXPECT_EQ(fil[360], fil[0]);
    // Frame 0 has no rotation: scale 20, then 100 units along negative z.
    EXPECT_EQ(fil[0], (std::vector<float>{20, 0, 0, 0, 0, 20, 0, 0, 0, 0, 20, 0, 0, 0, -100, 1}));
}

} // namespace
