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
#include <set>
#include <string>
#include <utility>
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

// One song that lasts until the show stops it, and then some. The speed never changes, and the
// tempo takes two values, one for the pictures before the 3D part and one from there on: a tempo
// that moves from section to section is felt under a steady kick. Only the last bar's
// ritardando into the closing chord goes below them (libxmp's codes for the S3M A and T
// commands).
TEST_F(Song, LibxmpSeesOneSongThatHoldsUntilTheShowStopsIt) {
    Player p(*bytes_);
    ASSERT_TRUE(p.ok());
    const xmp_module& m = p.mod();
    EXPECT_GE(m.chn, 8);
    EXPECT_GE(m.pat, 12);
    EXPECT_EQ(p.info().num_sequences, 1);
    EXPECT_GE(p.info().seq_data[0].duration, song::music_stop_ms());
    std::vector<bool> used(m.pat);
    for (int i = 0; i < m.len; ++i)
        if (m.xxo[i] < m.pat) used[m.xxo[i]] = true;
    EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
    const int last_chord_order = song::cues().back().order;
    std::set<int> tempos = {m.bpm};
    for (int o = 0; o < m.len && o < last_chord_order - 1; ++o) {
        if (m.xxo[o] >= m.pat) continue;
        const xmp_pattern& pattern = *m.xxp[m.xxo[o]];
        for (int c = 0; c < m.chn; ++c) {
            const xmp_track& track = *m.xxt[pattern.index[c]];
            for (int r = 0; r < track.rows; ++r) {
                const xmp_event& e = track.event[r];
                for (auto [fx, fxp] : {std::pair{e.fxt, e.fxp}, std::pair{e.f2t, e.f2p}}) {
                    ASSERT_NE(fx, 0xA3) << "order " << o << " row " << r;
                    if (fx == 0xAB) tempos.insert(fxp);
                }
            }
        }
    }
    EXPECT_EQ(tempos.size(), 2u);
    for (int t : tempos) {
        EXPECT_GE(t, 120);
        EXPECT_LE(t, 150);
    }
}

// The module as the show's player renders it (libxmp at 44.1 kHz, spline
// interpolation), with the time each order begins.
struct Rendering {
    std::vector<int16_t> samples;  // stereo
    std::vector<double> order_ms;  // by order, -1 when not reached
    int last_order = -1;

    double ms_at(size_t frame) const { return frame * 1000.0 / 44100; }
    size_t frame_at(double ms) const { return static_cast<size_t>(ms * 44100 / 1000); }
    // RMS of both channels over [from, to) in ms, in dB of full scale.
    double rms_db(double from, double to) const {
        double sum = 0;
        size_t a = 2 * frame_at(from), b = std::min(samples.size(), 2 * frame_at(to));
        for (size_t i = a; i < b; ++i) sum += double(samples[i]) * samples[i];
        return b > a ? 10 * std::log10(sum / (b - a) / (32768.0 * 32768.0) + 1e-30) : NAN;
    }
};

Rendering render(const std::vector<uint8_t>& bytes, double until_ms) {
    Rendering out;
    Player p(bytes);
    if (!p.ok() || xmp_start_player(p.ctx(), 44100, 0) != 0) return out;
    xmp_set_player(p.ctx(), XMP_PLAYER_INTERP, XMP_INTERP_SPLINE);
    out.order_ms.assign(p.mod().len, -1);
    xmp_frame_info fi;
    while (out.ms_at(out.samples.size() / 2) < until_ms && xmp_play_frame(p.ctx()) == 0) {
        xmp_get_frame_info(p.ctx(), &fi);
        if (fi.pos != out.last_order && fi.pos < p.mod().len) {
            if (out.order_ms[fi.pos] < 0) out.order_ms[fi.pos] = out.ms_at(out.samples.size() / 2);
            out.last_order = fi.pos;
        }
        auto* b = static_cast<const int16_t*>(fi.buffer);
        out.samples.insert(out.samples.end(), b, b + fi.buffer_size / 2);
    }
    xmp_end_player(p.ctx());
    return out;
}

// Each section begins on the show segment it goes with: within a sixteenth
// note, well inside the beat a listener would notice.
TEST_F(Song, EachSectionBeginsOnItsSegment) {
    Rendering r = render(*bytes_, song::music_stop_ms());
    for (const song::Cue& c : song::cues()) {
        SCOPED_TRACE(c.segment);
        ASSERT_LT(c.order, static_cast<int>(r.order_ms.size()));
        EXPECT_NEAR(r.order_ms[c.order], c.show_ms, 100.0);
    }
}

// The credits scroll, the climax, is the loudest section.
TEST_F(Song, TheClimaxIsUnderTheCreditsScroll) {
    std::vector<song::Cue> cues = song::cues();
    Rendering r = render(*bytes_, song::music_stop_ms());
    auto level = [&](size_t i) { return r.rms_db(cues[i].show_ms, cues[i + 1].show_ms); };
    size_t climax = cues.size() - 2;
    ASSERT_STREQ(cues[climax].segment, "credits scroll");
    for (size_t i = 0; i < climax; ++i) EXPECT_GT(level(climax), level(i) + 1.0) << cues[i].segment;
}

// The intro's pad alone is tied over its chord changes: in no 10 ms window of
// the first logo does it fall more than 15 dB below its level a tenth of a second
// before (a chord struck again cuts the pad and lets it swell back in).
TEST_F(Song, TheIntroPadHasNoHolesAtItsChordChanges) {
    std::vector<song::Cue> cues = song::cues();
    ASSERT_STREQ(cues[1].segment, "logo 2");
    Rendering r = render(*bytes_, cues[1].show_ms);
    for (double t = 1000; t + 10 <= cues[1].show_ms - 200; t += 10)
        EXPECT_GT(r.rms_db(t, t + 10), r.rms_db(t - 100, t - 90) - 15) << "at " << t << " ms";
}

// The tune ends on its own before the show stops it: in the last half second the
// last chord's level falls smoothly (in 10 ms windows, no step over 12 dB;
// quieter than -80 dBFS counts as silence), it has died away by the stop, so
// stopping cuts nothing, and nothing sounds after it for a while.
TEST_F(Song, TheLastChordDiesAwayBeforeTheMusicStops) {
    constexpr double floor_db = -80;
    double stop = song::music_stop_ms();
    Rendering r = render(*bytes_, stop + 10000);
    std::vector<double> levels;
    for (double t = stop - 500; t + 10 <= stop; t += 10)
        levels.push_back(std::max(floor_db, r.rms_db(t, t + 10)));
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LE(std::fabs(levels[i] - levels[i - 1]), 12.0) << "at " << stop - 500 + 10 * i;
    EXPECT_GT(levels.front(), floor_db + 10) << "the last half second is silence, not a decay";
    EXPECT_LT(*std::max_element(levels.begin() + 1, levels.end()), levels.front() + 3);
    EXPECT_LE(r.rms_db(stop - 20, stop), -70.0);
    EXPECT_LE(r.rms_db(stop, stop + 10000), -90.0);
    EXPECT_GT(r.last_order, song::cues().back().order);  // in the silence after the chord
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

// Level checks for a rendering of what the show plays (up to where it stops the
// music; the module's silence after its ending is not part of the tune): no
// sample reaches full scale, and the loudness is that of a finished tune.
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
    EXPECT_GE(length, song::music_stop_ms() / 1000.0);
    stat = run("sox '" + wav.string() + "' -n trim 0 " +
               std::to_string(song::music_stop_ms() / 1000.0) + " stat 2>&1");
    double peak = std::max(number_after(stat, "Maximum amplitude:"),
                           -number_after(stat, "Minimum amplitude:"));
    double rms = number_after(stat, "RMS     amplitude:");
    ASSERT_FALSE(std::isnan(rms)) << stat;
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
    const long heard = 2L * 44100 * song::music_stop_ms() / 1000;
    double sum = 0;
    long count = 0, heard_count = 0;
    int peak = 0;
    while (xmp_play_buffer(p.ctx(), buffer.data(), static_cast<int>(buffer.size() * 2), 1) == 0)
        for (int16_t v : buffer) {
            if (count++ >= heard) continue;
            sum += double(v) * v;
            peak = std::max(peak, std::abs(int(v)));
            ++heard_count;
        }
    xmp_end_player(p.ctx());
    ASSERT_GT(count, heard);
    expect_mastered(peak / 32768.0, std::sqrt(sum / heard_count) / 32768.0);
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
