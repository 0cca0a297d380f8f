// The tune: A minor at 140 BPM, about two minutes and three quarters before it
// returns to its start. Intro on the pad, a build as drums and bass come in, the
// main theme twice, a break, a variation on the relative major's chords, a bridge
// that climbs back, the theme an octave up, a stripped groove, and an outro that
// fades into the intro again when the order list loops.
#include <iterator>

#include "tools/music/arrangement.h"
#include "tools/music/instruments.h"
#include "tools/music/song.h"

namespace song {
namespace {

// Bass roots in the first and second octave, pad tones around middle C.
constexpr Chord Am{21, {45, 48, 52}};
constexpr Chord F{17, {45, 48, 53}};
constexpr Chord C{24, {43, 48, 52}};
constexpr Chord G{19, {43, 47, 50}};
constexpr Chord E{16, {44, 47, 52}};  // the major dominant: harmonic minor's pull home
constexpr Chord Dm{26, {45, 50, 53}};
constexpr Chord Em{16, {43, 47, 52}};

constexpr std::array<Chord, 4> main_chords{Am, F, C, G};
constexpr std::array<Chord, 4> answer_chords{Am, F, G, E};
constexpr std::array<Chord, 4> break_chords{Dm, Am, F, E};
constexpr std::array<Chord, 4> variation_chords{F, G, Em, Am};
constexpr std::array<Chord, 4> bridge_chords{Dm, Em, F, G};

constexpr DrumBar silence{"................", "................", "................"};
constexpr DrumBar soft_hats{"................", "................", "..c...c...c...c."};
constexpr DrumBar hats{"................", "................", "c.o.c.o.c.o.c.o."};
constexpr DrumBar kick_hats{"x...x...x...x...", "................", "c.o.c.o.c.o.c.o."};
constexpr DrumBar four_floor{"x...x...x...x...", "....x.......x...", "c.o.c.o.c.o.c.o."};
constexpr DrumBar driving{"X...x...x...x..g", "....X.......X..g", "CcocCcocCcocCcoc"};
constexpr DrumBar breakbeat{"X.....x...x..x..", "....X..g.g..X...", "CcCcCcCcCcCcCcCc"};
constexpr DrumBar half_time{"x.........x.....", "........X.......", "c.c.c.c.c.c.c.c."};
constexpr DrumBar fill{"x...x...x...x.x.", "....x...rrrrrrrr", "c.o.c.o........."};
constexpr DrumBar quarter_snares{"x...x...x...x...", "x...x...x...x...", "c.o.c.o.c.o.c.o."};
constexpr DrumBar roll{"x...x...x...x...", "rrrrrrrrrrrrrrrr", "................"};

constexpr std::array<const DrumBar*, 4> bars(const DrumBar& d) { return {&d, &d, &d, &d}; }
constexpr std::array<const DrumBar*, 4> bars_then(const DrumBar& d, const DrumBar& last) {
    return {&d, &d, &d, &last};
}

constexpr const char* octave_bass = "R-O-R-O-R-O-R-O-";
constexpr const char* drive_bass = "R.R.O.R.R.R.O.F.";
constexpr const char* syncopated_bass = "R..R..R.R..R..O.";
constexpr const char* held_bass = "R...............";

constexpr const char* arp_up = "0123";
constexpr const char* arp_up_down = "012321";

// Four bars each, a bar being 16 rows.
constexpr const char* theme =
    "e5/2 a4/2 c5/2 e5/2 a5/4 g5/2 e5/2 "
    "f5/3 e5/3 c5/2 a4/6 c5/2 "
    "g5/3 e5/3 c5/2 e5/4 d5/2 c5/2 "
    "d5/6 b4/2 g4/2 a4/2 b4/4";
constexpr const char* answer =
    "e5/2 a4/2 c5/2 e5/2 a5/4 b5/2 c6/2 "
    "c6/3 a5/3 f5/2 c5/4 f5/2 a5/2 "
    "g5/3 d5/3 b4/2 d5/4 g5/2 f5/2 "
    "e5/6 g#5/2 b5/4 g#5/2 e5/2";
constexpr const char* break_line =
    "f5/8 e5/4 d5/4 "
    "e5/8 c5/4 a4/4 "
    "a4/4 c5/4 f5/4 a5/4 "
    "g#5/8 e5/4 b4/4";
constexpr const char* variation =
    "a5/6 g5/2 f5/4 e5/2 f5/2 "
    "g5/6 f5/2 d5/4 b4/2 d5/2 "
    "e5/6 d5/2 b4/4 g4/2 b4/2 "
    "a4/8 c5/4 e5/4";
constexpr const char* variation_answer =
    "c6/6 b5/2 a5/4 g5/2 a5/2 "
    "b5/6 a5/2 g5/4 d5/2 g5/2 "
    "g5/4 e5/4 b5/4 g5/4 "
    "a5/12 r/4";
constexpr const char* riff =
    "a5/2 r/1 a5/1 e5/2 g5/2 a5/2 r/2 c6/2 b5/2 "
    "a5/2 r/1 a5/1 f5/2 g5/2 a5/2 r/2 c6/2 a5/2 "
    "g5/2 r/1 g5/1 e5/2 f5/2 g5/2 r/2 c6/2 g5/2 "
    "b5/2 r/1 b5/1 g5/2 a5/2 b5/2 r/2 d6/2 b5/2";

constexpr uint8_t pad_level = 36;
constexpr uint8_t lead_level = 58;

const PatternPlan patterns[] = {
    // 0: intro, the pad swells in, hats at the end
    {.chords = main_chords,
     .drums = {&silence, &silence, &soft_hats, &soft_hats},
     .pad_volume = pad_level,
     .level_from = 0.5f},
    // 1: intro, the arpeggio joins
    {.chords = main_chords, .drums = bars(hats), .arp = arp_up, .pad_volume = pad_level},
    // 2: build, kick and bass
    {.chords = main_chords,
     .drums = bars(kick_hats),
     .bass = octave_bass,
     .arp = arp_up,
     .pad_volume = pad_level},
    // 3: build, snare and a fill into the theme
    {.chords = main_chords,
     .drums = bars_then(four_floor, fill),
     .bass = octave_bass,
     .arp = arp_up,
     .pad_volume = pad_level},
    // 4: main theme
    {.chords = main_chords,
     .drums = bars(driving),
     .bass = drive_bass,
     .pad_volume = pad_level,
     .melody = theme,
     .melody_volume = lead_level,
     .crash = true},
    // 5: its answer
    {.chords = answer_chords,
     .drums = bars(driving),
     .bass = drive_bass,
     .pad_volume = pad_level,
     .melody = answer,
     .melody_volume = lead_level},
    // 6: the answer with a fill
    {.chords = answer_chords,
     .drums = bars_then(driving, fill),
     .bass = drive_bass,
     .pad_volume = pad_level,
     .melody = answer,
     .melody_volume = lead_level},
    // 7: break, no drums, the lead alone over the pad
    {.chords = break_chords,
     .drums = bars(silence),
     .bass = held_bass,
     .pad_volume = pad_level,
     .melody = break_line,
     .melody_volume = 46,
     .crash = true},
    // 8: break, half-time drums come back
    {.chords = break_chords,
     .drums = bars_then(half_time, fill),
     .bass = octave_bass,
     .arp = arp_up_down,
     .pad_volume = pad_level,
     .melody = break_line,
     .melody_volume = 44},
    // 9: variation
    {.chords = variation_chords,
     .drums = bars(breakbeat),
     .bass = syncopated_bass,
     .pad_volume = pad_level,
     .melody = variation,
     .melody_volume = lead_level,
     .crash = true},
    // 10: variation, its answer over the arpeggio
    {.chords = variation_chords,
     .drums = bars(breakbeat),
     .bass = syncopated_bass,
     .arp = arp_up,
     .pad_volume = pad_level,
     .melody = variation_answer,
     .melody_volume = lead_level},
    // 11: the same with a fill
    {.chords = variation_chords,
     .drums = bars_then(breakbeat, fill),
     .bass = syncopated_bass,
     .arp = arp_up,
     .pad_volume = pad_level,
     .melody = variation_answer,
     .melody_volume = lead_level},
    // 12: bridge, rising chords
    {.chords = bridge_chords,
     .drums = bars(four_floor),
     .bass = drive_bass,
     .arp = arp_up,
     .pad_volume = pad_level,
     .crash = true},
    // 13: bridge, snares pile up into a roll
    {.chords = bridge_chords,
     .drums = {&four_floor, &four_floor, &quarter_snares, &roll},
     .bass = octave_bass,
     .arp = arp_up_down,
     .pad_volume = pad_level},
    // 14: the theme an octave up over the arpeggio
    {.chords = main_chords,
     .drums = bars(driving),
     .bass = drive_bass,
     .arp = arp_up,
     .pad_volume = pad_level,
     .melody = theme,
     .melody_transpose = 12,
     .melody_volume = 50,
     .crash = true},
    // 15: the answer over the arpeggio
    {.chords = answer_chords,
     .drums = bars(driving),
     .bass = drive_bass,
     .arp = arp_up_down,
     .pad_volume = pad_level,
     .melody = answer,
     .melody_volume = lead_level},
    // 16: groove, drums and bass alone with the arpeggio
    {.chords = main_chords, .drums = bars(breakbeat), .bass = syncopated_bass, .arp = arp_up_down},
    // 17: groove, the pluck riff
    {.chords = main_chords,
     .drums = bars_then(breakbeat, fill),
     .bass = syncopated_bass,
     .pad_volume = pad_level,
     .melody = riff,
     .melody_instrument = pluck,
     .melody_volume = 50},
    // 18: outro, drums thin out
    {.chords = main_chords,
     .drums = {&four_floor, &four_floor, &kick_hats, &kick_hats},
     .bass = octave_bass,
     .arp = arp_up,
     .pad_volume = pad_level,
     .crash = true},
    // 19: outro, fading into the intro
    {.chords = main_chords,
     .drums = {&hats, &hats, &soft_hats, &silence},
     .arp = arp_up,
     .pad_volume = pad_level,
     .level_to = 0.5f},
};

constexpr uint8_t orders[] = {0, 1,  2,  3,  4,  5,  4, 6, 7,  8,  9,  10,
                              9, 11, 12, 13, 14, 15, 4, 6, 16, 17, 18, 19};

// Left-right placing on the tracker's 0-15 scale: rhythm and bass in the middle,
// melody and its echo apart, the pad spread wide.
constexpr uint8_t channel_pan[channel_count] = {8, 7, 10, 8, 6, 11, 4, 3, 8, 13, 9};

}  // namespace

bool make_song(s3m::Module* module, std::string* problem) {
    s3m::Module m;
    m.name = "Kelpo";
    m.speed = speed;
    m.tempo = tempo;
    m.mix_volume = 64;
    m.channel_pan.assign(std::begin(channel_pan), std::end(channel_pan));
    m.orders.assign(std::begin(orders), std::end(orders));
    m.samples = make_instruments();
    for (const PatternPlan& plan : patterns) {
        m.patterns.emplace_back();
        if (!build_pattern(plan, &m.patterns.back(), problem)) return false;
    }
    *module = std::move(m);
    return true;
}

std::vector<uint8_t> demo_s3m() {
    s3m::Module m;
    std::vector<uint8_t> bytes;
    if (!make_song(&m, nullptr) || !s3m_write(m, &bytes, nullptr)) return {};
    return bytes;
}

}  // namespace song
