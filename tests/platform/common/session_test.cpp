// The session every machine keeps: what each call of interrupt 10h asks of it, frames counted
// once each present is done, CUBES_FRAMES presented as a keystroke, and the exit status.
#include <gtest/gtest.h>

#include <string>

#include "platform/common/session.h"

namespace {

using pc::ModeSwitch;

TEST(Session, TheModeSwitchAsTheMachineMustAnswerIt) {
    struct Case {
        bool in_mode_13h;
        std::uint16_t ax;
        ModeSwitch expected;
    } cases[] = {
        {false, 0x0013, ModeSwitch::open}, {false, 0x0093, ModeSwitch::open},
        {true, 0x0013, ModeSwitch::clear}, {true, 0x0093, ModeSwitch::none},
        {true, 0x0003, ModeSwitch::close}, {true, 0x0083, ModeSwitch::close},
        {false, 0x0003, ModeSwitch::none}, {false, 0x0083, ModeSwitch::none},
        {true, 0x0012, ModeSwitch::none},  {false, 0x0001, ModeSwitch::none},
        {true, 0x0113, ModeSwitch::none},  {false, 0x1013, ModeSwitch::none},
        {true, 0x0F00, ModeSwitch::none},  {true, 0x1003, ModeSwitch::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "AX=" << c.ax << " in mode 13h " << c.in_mode_13h);
        pc::Session s;
        s.in_mode_13h = c.in_mode_13h;
        EXPECT_EQ(pc::mode_switch(s, c.ax), c.expected);
    }
}

// The loop as the programs run it: poll, draw, wait for the retrace (seen), present, poll.
TEST(Session, CubesFramesPresentedIsAKeystrokeAtTheNextPoll) {
    for (std::uint64_t frames : {0u, 1u, 3u, 360u}) {
        SCOPED_TRACE(frames);
        pc::Settings settings;
        settings.frames_set = true;
        settings.frames = frames;
        pc::Session s;
        pc::open_session(s, settings);
        std::uint64_t polls = 0;
        while (!pc::session_keystroke(s)) {
            ++polls;
            pc::retrace_seen(s);
        }
        EXPECT_EQ(polls, frames);
        EXPECT_EQ(s.presented, frames);
        pc::close_session(s);
        EXPECT_EQ(s.presented, frames);
        EXPECT_EQ(pc::exit_status(s), pc::exit_ran);
    }
    // Unset, only real keys end the run.
    pc::Session s;
    pc::open_session(s, pc::Settings{});
    for (int k = 0; k < 1000; ++k) {
        ASSERT_FALSE(pc::session_keystroke(s));
        pc::retrace_seen(s);
    }
    EXPECT_EQ(s.presented, 999u);
}

TEST(Session, EachPresentIsCountedOnceWhenTheProgramIsBack) {
    pc::Session s;
    pc::retrace_seen(s); // in text mode: nothing to present
    EXPECT_FALSE(pc::take_presented(s));
    pc::open_session(s, pc::Settings{});
    pc::retrace_seen(s);
    pc::retrace_seen(s); // read again before the present is done: still one frame
    EXPECT_TRUE(pc::take_presented(s));
    EXPECT_FALSE(pc::take_presented(s));
    EXPECT_EQ(s.presented, 1u);
    // The switch back counts the last present.
    pc::retrace_seen(s);
    pc::close_session(s);
    EXPECT_EQ(s.presented, 2u);
    EXPECT_FALSE(s.in_mode_13h);
    // A new run counts from nothing.
    pc::open_session(s, pc::Settings{});
    EXPECT_EQ(s.presented, 0u);
}

TEST(Session, AFailedRunEndsAtTheNextPollAndExitsInError) {
    pc::Session s;
    pc::open_session(s, pc::Settings{});
    EXPECT_FALSE(pc::session_keystroke(s));
    s.failed = true;
    EXPECT_TRUE(pc::session_keystroke(s));
    pc::close_session(s);
    EXPECT_TRUE(pc::session_keystroke(s));
    EXPECT_EQ(pc::exit_status(s), pc::exit_failed);
    EXPECT_NE(pc::exit_failed, pc::exit_ran);
    EXPECT_NE(pc::exit_bad_setting, pc::exit_failed);
}

TEST(Session, TheLineForAFrameThatCannotBeHad) {
    char line[80];
    EXPECT_EQ(pc::no_frame_line(line, sizeof line, 64000), 47u);
    EXPECT_EQ(std::string(line), "cannot allocate the 64000-byte off-screen frame");
}

} // namespace
