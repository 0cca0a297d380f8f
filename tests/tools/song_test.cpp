// The show's music: the module as libxmp and openmpt123 see it, how it sounds
// rendered through both, and the instruments it is made of.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/music/instruments.h"
#include "tools/music/song.h"

namespace fs = std::filesystem;

namespace {

std::string run(const std::string& command) {
    std::string out;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The number after `label` in a tool's report, NaN when it is missing.
double number_after(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    return std::strtod(text.c_str() + at + label.size(), nullptr);
}

// "02:44.543" after `label` in openmpt123's report, in seconds.
double duration_after(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    int minutes = 0;
    double seconds = 0;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + label.size(), " %d:%lf", &minutes, &seconds) != 2)
        return NAN;
    return minutes * 60 + seconds;
}

double db(double amplitude) { return 20 * std::log10(amplitude); }

class Song : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new std::vector<uint8_t>(song::demo_s3m());
        dir_ = new fs::path(fs::temp_directory_path() / ("song-test-" + std::to_string(getpid())));
        fs::create_directories(*dir_);
        std::ofstream(*dir_ / "demo.s3m", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_->data()),
                   static_cast<std::streamsize>(bytes_->size()));
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
        delete bytes_;
    }
    static std::string file() { return (*dir_ / "demo.s3m").string(); }
    static std::vector<uint8_t>* bytes_;
    static fs::path* dir_;
};
std::vector<uint8_t>* Song::bytes_ = nullptr;
fs::path* Song::dir_ = nullptr;

class Player {
public:
    explicit Player(const std::vector<uint8_t>& bytes) : ctx_(xmp_create_context()) {
        ok_ = xmp_load_module_from_memory(ctx_, bytes.data(), static_cast<long>(bytes.size())) == 0;
        if (ok_) xmp_get_module_info(ctx_, &info_);
    }
    ~Player() {
        if (ok_) xmp_release_module(ctx_);
        xmp_free_context(ctx_);
    }
    bool ok() const { return ok_; }
    const xmp_module& mod() const { return *info_.mod; }
    const xmp_module_info& info() const { return info_; }
    xmp_context ctx() const { return ctx_; }

private:
    xmp_context ctx_;
    xmp_module_info info_{};
    bool ok_ = false;
};

TEST_F(Song, IsTheFileTheBuildWroteAndTheSameOnEveryRun) {
    EXPECT_EQ(song::demo_s3m(), *bytes_);
    std::ifstream built("demo.s3m", std::ios::binary);  // the data directory is bin/
    ASSERT_TRUE(built) << "bin/demo.s3m is missing";
    std::vector<uint8_t> on_disk((std::istreambuf_iterator<char>(built)),
                                 std::istreambuf_iterator<char>());
    EXPECT_EQ(on_disk, *bytes_);
    EXPECT_LT(bytes_->size(), 1u << 20);
}

TEST_F(Song, LibxmpSeesOneLongSongAtASteadyTempo) {
    Player p(*bytes_);
    ASSERT_TRUE(p.ok());
    const xmp_module& m = p.mod();
    EXPECT_GE(m.chn, 8);
    EXPECT_GE(m.pat, 12);
    EXPECT_GE(m.bpm, 120);
    EXPECT_LE(m.bpm, 150);
    // Every order is reached: one sequence, which plays at least 150 s before
    // the order list starts again.
    EXPECT_EQ(p.info().num_sequences, 1);
    EXPECT_GE(p.info().seq_data[0].duration, 150000);
    // Every pattern is played, and none changes speed or tempo (libxmp's codes
    // for the S3M A and T commands).
    std::vector<bool> used(m.pat);
    for (int i = 0; i < m.len; ++i)
        if (m.xxo[i] < m.pat) used[m.xxo[i]] = true;
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
    for (int t = 0; t < m.trk; ++t)
        for (int r = 0; r < m.xxt[t]->rows; ++r) {
            const xmp_event& e = m.xxt[t]->event[r];
            for (int fx : {e.fxt, e.f2t})
                ASSERT_TRUE(fx != 0xA3 && fx != 0xAB) << "track " << t << " row " << r;
        }
}

TEST_F(Song, OpenmptAgreesWithLibxmp) {
    Player p(*bytes_);
    ASSERT_TRUE(p.ok());
    std::string info = run("openmpt123 --info '" + file() + "' 2>&1");
    ASSERT_NE(info.find("Duration"), std::string::npos) << info;
    EXPECT_EQ(number_after(info, "Channels...:"), p.mod().chn);
    EXPECT_EQ(number_after(info, "Patterns...:"), p.mod().pat);
    EXPECT_EQ(number_after(info, "Subsongs...:"), 1);
    EXPECT_NEAR(duration_after(info, "Duration...:"), p.info().seq_data[0].duration / 1000.0, 0.1);
}

// Level checks for a whole rendering: no sample reaches full scale, and the
// loudness is that of a finished tune.
void expect_mastered(double peak, double rms) {
    EXPECT_LT(peak, 0.99) << "clipping";
    EXPECT_GE(db(rms), -20.0);
    EXPECT_LE(db(rms), -8.0);
}

TEST_F(Song, RendersThroughOpenmptWithoutClippingAtAFinishedLevel) {
    fs::path wav = *dir_ / "render.wav";
    run("openmpt123 --quiet --batch --force --output '" + wav.string() + "' '" + file() + "' 2>&1");
    ASSERT_TRUE(fs::exists(wav));
    std::string stat = run("sox '" + wav.string() + "' -n stat 2>&1");
    double length = number_after(stat, "Length (seconds):");
    double peak = std::max(number_after(stat, "Maximum amplitude:"),
                           -number_after(stat, "Minimum amplitude:"));
    double rms = number_after(stat, "RMS     amplitude:");
    ASSERT_FALSE(std::isnan(rms)) << stat;
    EXPECT_GE(length, 150.0);
    expect_mastered(peak, rms);
    std::string stats = run("sox '" + wav.string() + "' -n stats 2>&1");
    EXPECT_EQ(number_after(stats, "Flat factor"), 0.0) << stats;
}

// The show plays it through libxmp.
TEST_F(Song, RendersThroughLibxmpWithoutClippingAtAFinishedLevel) {
    Player p(*bytes_);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(xmp_start_player(p.ctx(), 44100, 0), 0);
    std::vector<int16_t> buffer(2 * 4096);
    double sum = 0;
    long count = 0;
    int peak = 0;
    while (xmp_play_buffer(p.ctx(), buffer.data(), static_cast<int>(buffer.size() * 2), 1) == 0)
        for (int16_t v : buffer) {
            sum += double(v) * v;
            peak = std::max(peak, std::abs(int(v)));
            ++count;
        }
    xmp_end_player(p.ctx());
    ASSERT_GT(count, 2L * 44100 * 150);
    expect_mastered(peak / 32768.0, std::sqrt(sum / count) / 32768.0);
}

// Period in frames of a looped wave, by the best match of the wave with itself.
double period_of(const std::vector<int16_t>& f, size_t from, size_t to, double guess) {
    size_t best = 0;
    double best_score = -1e300;
    size_t window = std::min<size_t>(to - from, 8192) / 2;
    for (size_t lag = static_cast<size_t>(guess * 0.7); lag <= static_cast<size_t>(guess * 1.4);
         ++lag) {
        double score = 0;
        for (size_t i = from; i < from + window; ++i)
            score += double(f[i]) * f[(i - from + lag) % (to - from) + from];
        if (score > best_score) best_score = score, best = lag;
    }
    return static_cast<double>(best);
}

struct Tuning {
    song::Instrument instrument;
    int octaves_down;  // how far below the written note it sounds
};
constexpr Tuning tunings[] = {
    {song::bass, song::bass_octave_shift}, {song::lead, 0}, {song::pad, 0}, {song::pluck, 0}};

// A pitched sample played at C-4 sounds middle C (the bass two octaves lower):
// its period is its C-4 rate divided by that frequency.
TEST(Instruments, PitchedOnesAreInTune) {
    std::vector<s3m::Sample> samples = song::make_instruments();
    ASSERT_EQ(samples.size(), static_cast<size_t>(song::instrument_count));
    for (const Tuning& t : tunings) {
        const s3m::Sample& s = samples[t.instrument - 1];
        SCOPED_TRACE(s.name);
        double expected = s.c2spd / (261.6256 / (1 << t.octaves_down));
        bool looped = s.loop_end > s.loop_begin;
        size_t from = looped ? s.loop_begin : s.frames.size() / 10;
        size_t to = looped ? s.loop_end : s.frames.size() / 2;
        EXPECT_NEAR(period_of(s.frames, from, to, expected), expected, 1.0);
    }
}

// A loop that does not join smoothly clicks once per turn.
TEST(Instruments, LoopsJoinWithoutAStep) {
    for (const s3m::Sample& s : song::make_instruments()) {
        if (s.loop_end <= s.loop_begin) continue;
        SCOPED_TRACE(s.name);
        int largest = 0;
        for (size_t i = s.loop_begin + 1; i < s.loop_end; ++i)
            largest = std::max(largest, std::abs(s.frames[i] - s.frames[i - 1]));
        EXPECT_LE(std::abs(s.frames[s.loop_begin] - s.frames[s.loop_end - 1]), largest);
    }
}

// Zero crossings per second as they sound at C-4: a rough brightness that tells
// a kick from a snare from a hat.
double crossings_per_second(const s3m::Sample& s) {
    size_t crossings = 0;
    for (size_t i = 1; i < s.frames.size(); ++i)
        crossings += (s.frames[i - 1] < 0) != (s.frames[i] < 0);
    return crossings * double(s.c2spd) / s.frames.size();
}

TEST(Instruments, DrumsSitWhereTheyBelong) {
    std::vector<s3m::Sample> samples = song::make_instruments();
    auto brightness = [&](song::Instrument i) { return crossings_per_second(samples[i - 1]); };
    EXPECT_LT(brightness(song::kick), 300);
    EXPECT_GT(brightness(song::snare), 2 * brightness(song::kick));
    EXPECT_GT(brightness(song::closed_hat), 8000);
    EXPECT_GT(brightness(song::open_hat), 8000);
    EXPECT_GT(brightness(song::crash), 4000);
    // One-shot drums die away to silence instead of being cut.
    for (song::Instrument i :
         {song::kick, song::snare, song::closed_hat, song::open_hat, song::crash}) {
        const s3m::Sample& s = samples[i - 1];
        EXPECT_EQ(s.loop_end, 0u) << s.name;
        EXPECT_LT(std::abs(s.frames.back()), 64) << s.name;
    }
}

}  // namespace
