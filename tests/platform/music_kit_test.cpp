// The music kit: its device table, detection, the set-up dialogue, the loaders,
// playing, and its error exits.
#include <gtest/gtest.h>
#include <xmp.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/music/kit_state.h"
#include "platform/music/music_kit.h"
#include "platform/testing.h"
#include "tests/platform/music_support.h"

namespace {

using namespace music_kit;

class MusicKit : public ::testing::Test {
protected:
    // The kit's own state is set back separately, after the platform's, so that no device is
    // recorded when a test begins.
    void SetUp() override {
        platform::reset();
        set_defaults();
    }
    void TearDown() override {
        // close() on a kit that is not initialised ends the process with code 255, so it may be
        // called only after init(). It comes before the reset, while the output it shuts is still
        // there.
        if (internal::state().initialised) close();
        platform::reset();
    }
};

// Programs choose devices by these numbers; 0 and 4 are the ones a program may
// take without asking.
TEST_F(MusicKit, TheDeviceTableKeepsItsOrder) {
    EXPECT_NE(std::string(device_description(device_wavetable)).find("hardware mixing"),
              std::string::npos);
    EXPECT_NE(std::string(device_description(device_wavetable_soft)).find("software mixing"),
              std::string::npos);
    EXPECT_NE(std::string(device_description(device_mixer)).find("software mixing"),
              std::string::npos);
    EXPECT_STREQ(device_description(device_silent), "no sound");
    EXPECT_EQ(device_count, 6);
    // Valid numbers run from 0 to 5. One past the end gives an empty string and not null, so
    // callers can print the result unchecked.
    EXPECT_STREQ(device_description(device_count), "");
}

TEST_F(MusicKit, DetectsThePlatformOutputAsTheSoftwareMixingDevice) {
    // -1 stands for no device detected or chosen yet.
    EXPECT_EQ(device_number(), -1);
    audio::Output out;
    std::string problem;
    // Asks the platform directly, so that the fields below are compared with what this machine
    // reports and not with fixed values.
    ASSERT_TRUE(audio::probe(&out, &problem));  // headless: the virtual output
    EXPECT_EQ(detect_device(), device_mixer);
    EXPECT_EQ(device_number(), device_mixer);
    const SoundDevice& d = current_device();
    EXPECT_EQ(d.name, out.name);
    ASSERT_EQ(d.card_types.size(), 1u);
    EXPECT_EQ(d.card_types[0], out.driver);
    // Card types are counted from 1, so type 1 is card_types[0]. The test without an output
    // subtracts 1 for the same reason.
    EXPECT_EQ(d.card_type, 1);
    EXPECT_EQ(d.port, out.port);
    EXPECT_EQ(d.irq, out.irq);
    EXPECT_EQ(d.dma, out.dma);
}

TEST_F(MusicKit, WithoutAnOutputDetectsNoSound) {
    NoSoundOutput unplugged;
    // A missing output is not an error: detection falls back to the silent device, and init() then
    // succeeds with output_open still false.
    EXPECT_EQ(detect_device(), device_silent);
    EXPECT_EQ(current_device().name, "No sound");
    EXPECT_EQ(current_device().card_types.at(current_device().card_type - 1), "silence");
    init();  // opens nothing
    EXPECT_TRUE(internal::state().initialised);
    EXPECT_FALSE(internal::state().output_open);
}

// One run of the set-up: everything typed, what setup_on() returns, and what it leaves behind. A
// cancelled run leaves device at -1.
struct Dialogue {
    const char* typed;
    bool chosen;
    int device;        // recorded afterwards
    const char* said;  // in the output, or null
};

// An empty or blank line cancels, as does the end of the input. In the third row the blank line
// comes first, so the 5 after it has no effect. A refused answer asks again: "2" is refused and
// the empty line then cancels, while "9" and "four" are both refused before 5 is taken.
const Dialogue dialogues[] = {
    {"", false, -1, nullptr},
    {"\n", false, -1, nullptr},
    {"   \n5\n", false, -1, nullptr},
    {"5\n", true, device_silent, nullptr},
    {"4\n", true, device_mixer, nullptr},
    {"2\n\n", false, -1, "  Not present: no such card on this machine\n"},
    {"9\nfour\n5\n", true, device_silent, "  There is no device four\n"},
    {"-1\n", false, -1, "  There is no device -1\n"},
};

TEST_F(MusicKit, TheSetUpAsksUntilAPresentDeviceIsChosenOrItIsCancelled) {
    for (const Dialogue& d : dialogues) {
        SCOPED_TRACE(testing::Message() << '"' << d.typed << '"');
        // A device chosen by the previous row would otherwise still be recorded, and the rows that
        // expect -1 would fail.
        set_defaults();
        std::FILE* in = fmemopen(const_cast<char*>(d.typed), std::strlen(d.typed), "r");
        // fmemopen() may refuse a buffer of size zero, so the row with nothing typed reads from
        // /dev/null, which is at its end at once.
        if (!*d.typed) in = fopen("/dev/null", "r");
        char* said = nullptr;
        size_t said_size = 0;
        // The buffer and its size are dependable only once the stream is flushed or closed, so the
        // text is read after fclose(out). The buffer then belongs to the caller, who must free it.
        std::FILE* out = open_memstream(&said, &said_size);
        EXPECT_EQ(setup_on(in, out), d.chosen);
        std::fclose(in);
        std::fclose(out);
        EXPECT_EQ(device_number(), d.device);
        std::string text(said, said_size);
        std::free(said);
        // The list of devices is expected in all rows, including those that cancel at once, so it
        // is printed before the first answer is read.
        EXPECT_NE(text.find("  0  wavetable card (hardware mixing)   not present: no such card on "
                            "this machine\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("  5  no sound                           No sound\n"),
                  std::string::npos)
            << text;
        if (d.said) {
            EXPECT_NE(text.find(d.said), std::string::npos) << text;
        }
    }
}

TEST_F(MusicKit, TheSetUpWithoutAnOutputOffersOnlyNoSound) {
    NoSoundOutput unplugged;
    // The size 4 counts the two digits and two newlines and leaves out the terminating zero, which
    // would otherwise be read as input. The 4 is refused, the 5 accepted.
    std::FILE* in = fmemopen(const_cast<char*>("4\n5\n"), 4, "r");
    char* said = nullptr;
    size_t said_size = 0;
    std::FILE* out = open_memstream(&said, &said_size);
    EXPECT_TRUE(setup_on(in, out));
    std::fclose(in);
    std::fclose(out);
    std::string text(said, said_size);
    std::free(said);
    EXPECT_NE(text.find("  4  sound output (software mixing)     not present: unplugged\n"),
              std::string::npos)
        << text;
    // The capital N sets this reply to the typed 4 apart from the "not present" in the device list
    // checked above.
    EXPECT_NE(text.find("  Not present: unplugged\n"), std::string::npos);
    EXPECT_EQ(device_number(), device_silent);
}

// Nobody is there to answer: the set-up counts as cancelled, reads nothing and
// writes nothing.
TEST_F(MusicKit, TheSetUpIsCancelledWhenStandardInputIsNoTerminal) {
    PipedStdin piped("5\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(setup());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The answer 5 would have been valid, yet it is still in the pipe: setup() gave up before
    // reading, so input meant for something else is not lost.
    EXPECT_EQ(piped.unread(), "5\n");
    EXPECT_EQ(device_number(), -1);
}

// Without anybody to ask, the reason for the silence is said once on stderr.
TEST_F(MusicKit, ANonInteractiveSetUpWithoutAnOutputSaysWhy) {
    NoSoundOutput unplugged;
    PipedStdin piped("");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(setup());
    // The comparison is with the whole of stderr, so a reason given twice would fail as well.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "The show plays without sound: unplugged.\n");
}

// One load and its outcome. A null file stands for the build's demo.s3m, and problem is the text
// that follows the file name in the message.
struct LoaderCase {
    const char* name;
    Loader load;
    const char* file;  // in the temporary directory
    int result;
    const char* problem;  // the error exit's text, for failures
};

TEST_F(MusicKit, EachLoaderReadsItsOwnKindOnly) {
    TempDir dir;
    // The four signature bytes fill offsets 44 to 47 and the rest stays zero. That is enough to be
    // recognised as an S3M, so the failure is error_bad_module and not error_wrong_kind as for the
    // empty file.
    std::vector<uint8_t> s3m(256, 0);
    std::memcpy(s3m.data() + 0x2C, "SCRM", 4);  // the signature and nothing behind it
    dir.write("tiny.mod", tiny_mod());
    dir.write("tiny.xm", tiny_xm());
    dir.write("broken.s3m", s3m);
    dir.write("empty.s3m", {});
    std::string demo = std::filesystem::absolute("demo.s3m").string();  // the build's module
    const LoaderCase cases[] = {
        {"S3M", load_s3m, nullptr, ok, nullptr},
        {"MOD", load_mod, "tiny.mod", ok, nullptr},
        {"XM", load_xm, "tiny.xm", ok, nullptr},
        {"S3M as XM", load_xm, nullptr, error_wrong_kind, " is not an XM module"},
        {"S3M as MOD", load_mod, nullptr, error_wrong_kind, " is not a MOD module"},
        {"MOD as S3M", load_s3m, "tiny.mod", error_wrong_kind, " is not an S3M module"},
        {"XM as S3M", load_s3m, "tiny.xm", error_wrong_kind, " is not an S3M module"},
        {"damaged S3M", load_s3m, "broken.s3m", error_bad_module, ": damaged S3M module"},
        {"empty file", load_s3m, "empty.s3m", error_wrong_kind, " is not an S3M module"},
        {"missing file", load_s3m, "none.s3m", error_unreadable, ": No such file or directory"},
    };
    for (const LoaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = c.file ? (dir.path() / c.file).string() : demo;
        Module* m = nullptr;
        // The 1 asks for looping, and the null stream makes the loader open the file by name.
        EXPECT_EQ(c.load(file.c_str(), 1, nullptr, &m), c.result);
        if (c.result == ok) {
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(free_module(m), ok);
        } else {
            // On failure the caller's pointer stays null, and the same code is kept in the kit's
            // state beside the message, where error_exit() finds the text.
            EXPECT_EQ(m, nullptr);
            EXPECT_EQ(internal::state().problem_code, c.result);
            EXPECT_NE(internal::state().problem.find(file + c.problem), std::string::npos)
                << internal::state().problem;
        }
    }
}

TEST_F(MusicKit, LoadsFromAnOpenedFile) {
    TempDir dir;
    std::FILE* f = std::fopen(dir.write("tiny.mod", tiny_mod()).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    Module* m = nullptr;
    // No file has this name, so success shows that the module came from the stream. The stream
    // stays the caller's, who closes it after the load.
    EXPECT_EQ(load_mod("some name", 1, f, &m), ok);
    std::fclose(f);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(free_module(m), ok);
    // Without a place for the result the call fails with error_bad_handle and not with
    // error_unreadable, though the name could not be opened either.
    EXPECT_EQ(load_mod("some name", 1, nullptr, nullptr), error_bad_handle);
}

TEST_F(MusicKit, PlayingNeedsAnInitialisedKitAndNoEffectChannels) {
    Module* m = nullptr;
    ASSERT_EQ(load_s3m("demo.s3m", 1, nullptr, &m), ok);
    // Loading works before init(), playing does not.
    EXPECT_EQ(play(m, 0), error_not_initialised);
    detect_device();
    init();
    EXPECT_EQ(play(m, 2), error_unsupported);
    EXPECT_EQ(play(nullptr, 0), error_bad_handle);
    EXPECT_EQ(play(m, 0), ok);
    EXPECT_EQ(stop(m), ok);
    EXPECT_EQ(stop(m), ok);  // stopping what does not play does nothing
    EXPECT_EQ(free_module(m), ok);
    // A freed module is reported as a bad handle, by stop() as well, so a repeated call with the
    // old pointer gets an error code.
    EXPECT_EQ(free_module(m), error_bad_handle);
    EXPECT_EQ(stop(m), error_bad_handle);
}

// The mixer's output over `seconds`, as the sound output pulls it.
std::vector<double> loudness_per_second(int seconds) {
    // One second of stereo: two samples for each frame. mix() is given the number of frames, which
    // is half the buffer's size.
    std::vector<int16_t> buffer(2 * audio::sample_rate);
    std::vector<double> rms;
    for (int s = 0; s < seconds; ++s) {
        internal::mix(nullptr, buffer.data(), audio::sample_rate);
        double sum = 0;
        for (int16_t v : buffer) sum += double(v) * v;
        // The root mean square scaled so that full volume is 1.0: a buffer holding 16384
        // throughout would give 0.5.
        rms.push_back(std::sqrt(sum / buffer.size()) / 32768.0);
    }
    return rms;
}

// The song's length comes from libxmp directly and not from the kit under test. The duration is in
// milliseconds, and the division rounds it down to whole seconds.
int song_seconds() {
    xmp_context c = xmp_create_context();
    xmp_load_module(c, "demo.s3m");
    xmp_module_info info;
    xmp_get_module_info(c, &info);
    int ms = info.seq_data[0].duration;
    xmp_release_module(c);
    xmp_free_context(c);
    return ms / 1000;
}

// At the end of its order list a looping module starts again, as a tracker plays
// it; without the loop it falls silent.
TEST_F(MusicKit, ALoopingModuleKeepsPlayingPastItsEnd) {
    int length = song_seconds();
    ASSERT_GT(length, 100);
    detect_device();
    init();
    for (int loop : {1, 0}) {
        SCOPED_TRACE(loop);
        Module* m = nullptr;
        ASSERT_EQ(load_s3m("demo.s3m", loop, nullptr, &m), ok);
        ASSERT_EQ(play(m, 0), ok);
        // Eight seconds more than the song. For a length of 120 there would be 128 values: index
        // 60 is the middle of the song, and back() covers the second from 127 to 128, well past
        // the end even though the length was rounded down.
        std::vector<double> rms = loudness_per_second(length + 8);
        EXPECT_GT(rms[length / 2], 0.01);
        if (loop)
            EXPECT_GT(rms.back(), 0.005);
        else
            EXPECT_EQ(rms.back(), 0.0);
        // The module has not been stopped here. Freeing it must also take it out of the mixer,
        // which the silence check after the loop relies on.
        EXPECT_EQ(free_module(m), ok);
    }
    // Nothing playing: silence.
    EXPECT_EQ(loudness_per_second(1).back(), 0.0);
}

TEST_F(MusicKit, InitOpensTheOutputAndCloseShutsIt) {
    // Must exist before detect_device(), whose line is the first one expected.
    TraceCapture trace;
    detect_device();
    init();
    EXPECT_TRUE(internal::state().output_open);
    Module* m = nullptr;
    ASSERT_EQ(load_s3m("demo.s3m", 1, nullptr, &m), ok);
    ASSERT_EQ(play(m, 0), ok);
    close();  // frees what is left
    EXPECT_FALSE(internal::state().initialised);
    EXPECT_FALSE(internal::state().output_open);
    // close() has already freed the module, so the pointer must not be used again. The trace shows
    // that it was stopped before the kit closed, though the test never called stop().
    EXPECT_EQ(free_module(m), error_bad_handle);
    EXPECT_TRUE(
        in_order(trace.lines(), {"music device 4", "music init 4", "music load demo.s3m",
                                 "music play demo.s3m", "music stop demo.s3m", "music close"}));
}

TEST_F(MusicKit, TheErrorExitSaysWhatWentWrongAndEndsWith255) {
    // The statement runs in a child process, so the problem recorded by the failed load does not
    // reach this one. The next check therefore sees a code with no message of its own.
    EXPECT_EXIT(
        {
            Module* m;
            error_exit(load_s3m("nothere.s3m", 1, nullptr, &m));
        },
        testing::ExitedWithCode(255),
        "^MIDAS Error: cannot read nothere.s3m: No such file or directory\n$");
    // A code without a message of its own gets the code's text.
    EXPECT_EXIT(error_exit(error_bad_handle), testing::ExitedWithCode(255),
                "^MIDAS Error: no such module\n$");
    // SetUp left no device recorded, and init() does not detect one by itself: detect_device() or
    // the set-up has to come first.
    EXPECT_EXIT(init(), testing::ExitedWithCode(255),
                "^MIDAS Error: no sound device was detected or chosen\n$");
}

TEST_F(MusicKit, ClosingAKitThatWasNeverOpenedIsFatal) {
    // The exit happens in the child process. Here the kit stays uninitialised, so TearDown leaves
    // out its own close().
    EXPECT_EXIT(close(), testing::ExitedWithCode(255),
                "^FATAL MIDAS uninitialization failure: the music kit is not initialised\n$");
}

}  // namespace
