// The virtual sound output: samples for exactly the show time that passes.
#include <vector>

#include "fixture.h"
#include "platform/audio.h"
#include "platform/audio_pcm.h"
#include "platform/system.h"

namespace {

int64_t pulled = 0;

// A constant level, so that silence is told apart from the source.
void level(void*, int16_t* samples, int frames) {
    for (int i = 0; i < 2 * frames; ++i) samples[i] = 1000;
    pulled += frames;
}

int64_t sunk = 0, sunk_loud = 0;
void count_samples(const int16_t* samples, int frames) {
    sunk += frames;
    for (int i = 0; i < frames; ++i) sunk_loud += samples[2 * i] != 0;
}

class Sound : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        pulled = sunk = sunk_loud = 0;
    }
    void init(std::vector<std::string> args) {
        args.insert(args.begin(), "demo");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        platform::init(static_cast<int>(argv.size()), argv.data());
    }
};

TEST_F(Sound, WithoutInitASourceIsPulledForTheTimeThatPasses) {
    std::string problem;
    platform::delay_ms(500);  // before the source opens: not pulled
    ASSERT_TRUE(audio::open(level, nullptr, &problem)) << problem;
    platform::delay_ms(1000);
    EXPECT_EQ(pulled, 44100);
    for (int i = 0; i < 100; ++i) platform::delay_ms(10);
    EXPECT_EQ(pulled, 2 * 44100);  // 10 ms steps do not round away frames
    audio::close();
    platform::delay_ms(1000);
    EXPECT_EQ(pulled, 2 * 44100);
}

TEST_F(Sound, HeadlessHasAVirtualOutput) {
    init({"--headless"});
    audio::Output out;
    std::string problem;
    EXPECT_TRUE(audio::probe(&out, &problem));
    EXPECT_EQ(out.driver, "virtual");
    EXPECT_EQ(out.name, "no sound (headless)");
}

TEST_F(Sound, TheSinkHearsSilenceBeforeTheSourceAndTheSourceAfter) {
    init({"--headless"});
    audio::start_virtual(count_samples, "counted");
    std::string problem;
    platform::delay_ms(1000);
    ASSERT_TRUE(audio::open(level, nullptr, &problem));
    platform::delay_ms(1000);
    EXPECT_EQ(sunk, 2 * 44100);
    EXPECT_EQ(sunk_loud, 44100);
}

TEST_F(Sound, MutedTheSourceAdvancesButIsNotHeard) {
    init({"--headless", "--mute"});
    audio::start_virtual(count_samples, "counted");
    std::string problem;
    ASSERT_TRUE(audio::open(level, nullptr, &problem));
    platform::delay_ms(1000);
    EXPECT_EQ(pulled, 44100);
    EXPECT_EQ(sunk, 44100);
    EXPECT_EQ(sunk_loud, 0);
}

// A host's real-time output in place of the virtual one: it is probed and opened
// instead, its thread pulls the source (silence when muted), and show time no
// longer pulls anything.
struct FakeOutput {
    static inline std::vector<std::string> calls;
    static bool probe(audio::Output* out, std::string*) {
        calls.push_back("probe");
        out->name = "fake";
        out->driver = "fake";
        return true;
    }
    static bool open(std::string*) { return calls.push_back("open"), true; }
    static void close() { calls.push_back("close"); }
    static void lock() { calls.push_back("lock"); }
    static void unlock() { calls.push_back("unlock"); }
};
const audio::RealTimeOutput fake_output{FakeOutput::probe, FakeOutput::open, FakeOutput::close,
                                        FakeOutput::lock, FakeOutput::unlock};

TEST_F(Sound, ARealTimeOutputTakesOverProbeOpenAndPulling) {
    FakeOutput::calls.clear();
    audio::use_real_time_output(&fake_output);
    audio::Output out;
    std::string problem;
    ASSERT_TRUE(audio::probe(&out, &problem));
    EXPECT_EQ(out.name, "fake");
    audio::lock();  // nothing open yet: not passed on
    ASSERT_TRUE(audio::open(level, nullptr, &problem));
    audio::lock();
    audio::unlock();
    platform::delay_ms(1000);
    EXPECT_EQ(pulled, 0);  // the output's thread pulls, not show time

    int16_t samples[2 * 10];
    audio::pull(samples, 10);
    EXPECT_EQ(pulled, 10);
    EXPECT_EQ(samples[19], 1000);
    audio::set_muted(true);
    audio::pull(samples, 10);
    EXPECT_EQ(pulled, 20);
    EXPECT_EQ(samples[19], 0);

    audio::close();
    audio::close();  // closes once
    EXPECT_EQ(FakeOutput::calls,
              (std::vector<std::string>{"probe", "open", "lock", "unlock", "close"}));
}

}  // namespace
