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
    EXPECT_FALSE(out.name.empty());
}

TEST_F(Sound, TheSinkHearsSilenceBeforeTheSourceAndTheSourceAfter) {
    init({"--headless"});
    audio::start_virtual(count_samples);
    std::string problem;
    platform::delay_ms(1000);
    ASSERT_TRUE(audio::open(level, nullptr, &problem));
    platform::delay_ms(1000);
    EXPECT_EQ(sunk, 2 * 44100);
    EXPECT_EQ(sunk_loud, 44100);
}

TEST_F(Sound, MutedTheSourceAdvancesButIsNotHeard) {
    init({"--headless", "--mute"});
    audio::start_virtual(count_samples);
    std::string problem;
    ASSERT_TRUE(audio::open(level, nullptr, &problem));
    platform::delay_ms(1000);
    EXPECT_EQ(pulled, 44100);
    EXPECT_EQ(sunk, 44100);
    EXPECT_EQ(sunk_loud, 0);
}

}  // namespace
