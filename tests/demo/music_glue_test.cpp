// The show's glue to the music kit: the start-up line, the choice of device,
// the loader chosen by the type letter, and the stop.
#include <gtest/gtest.h>

#include <string>

#include "demo/music.h"
#include "platform/audio.h"
#include "platform/music/kit_state.h"
#include "platform/music/music_kit.h"
#include "platform/testing.h"
#include "tests/platform/music_support.h"

namespace {

class MusicGlue : public ::testing::Test {
protected:
    void SetUp() override { platform::reset(); }
    void TearDown() override {
        if (music_kit::internal::state().initialised) music_kit::close();
        platform::reset();
    }
};

TEST_F(MusicGlue, StartsOnTheDetectedOutputAndSaysSoOnItsOwnLines) {
    audio::Output out;
    std::string problem;
    ASSERT_TRUE(audio::probe(&out, &problem));
    PipedStdin nobody("5\n");  // would choose "no sound" if the set-up asked
    TraceCapture trace;
    testing::internal::CaptureStdout();
    music_start("demo.s3m", 's');
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said,
              "\nUsing " + out.name + "\n" + out.driver + ", using port 0, IRQ 0 and DMA 0\n");
    music_stop();
    EXPECT_TRUE(in_order(
        trace.lines(), {"music device 4", "music init 4", "open demo.s3m ok", "music load demo.s3m",
                        "music play demo.s3m", "music stop demo.s3m", "music close"}));
    EXPECT_FALSE(music_kit::internal::state().initialised);
}

// No output: the set-up would be shown, but nobody can answer it, so detection
// runs again and the show goes on without sound.
TEST_F(MusicGlue, WithoutAnOutputFallsBackToNoSound) {
    NoSoundOutput unplugged;
    PipedStdin nobody("4\n");
    testing::internal::CaptureStdout();
    music_start("demo.s3m", 'S');
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "\nUsing No sound\nsilence, using port 0, IRQ 0 and DMA 0\n");
    EXPECT_EQ(music_kit::device_number(), music_kit::device_silent);
    EXPECT_EQ(nobody.unread(), "4\n");
    music_stop();
}

TEST_F(MusicGlue, TheTypeLetterPicksTheLoader) {
    TempDir dir;
    std::string mod = dir.write("tiny.mod", tiny_mod());
    std::string xm = dir.write("tiny.xm", tiny_xm());
    struct Case {
        char type;
        std::string file;
    } cases[] = {{'S', "demo.s3m"}, {'s', "demo.s3m"}, {'X', xm},
                 {'x', xm},         {'M', mod},        {'m', mod}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TraceCapture trace;
        testing::internal::CaptureStdout();
        music_start(c.file.c_str(), c.type);
        testing::internal::GetCapturedStdout();
        music_stop();
        EXPECT_TRUE(in_order(trace.lines(),
                             {"music load " + c.file, "music play " + c.file, "music close"}));
    }
}

TEST_F(MusicGlue, FailuresEndTheProgramThroughTheKitsErrorExit) {
    TempDir dir;
    std::string mod = dir.write("tiny.mod", tiny_mod());
    EXPECT_EXIT(music_start("missing.s3m", 's'), testing::ExitedWithCode(255),
                "MIDAS Error: cannot read missing.s3m: No such file or directory\n$");
    EXPECT_EXIT(music_start(mod.c_str(), 's'), testing::ExitedWithCode(255),
                "MIDAS Error: .*tiny.mod is not an S3M module\n$");
    // A letter of no loader would leave nothing to play.
    EXPECT_EXIT(music_start("demo.s3m", 'q'), testing::ExitedWithCode(255),
                "MIDAS Error: no loader for this type of module\n$");
    EXPECT_EXIT(
        {
            music_start("demo.s3m", 's');
            music_stop();
            music_stop();
        },
        testing::ExitedWithCode(255), "MIDAS Error: no such module\n$");
}

}  // namespace
