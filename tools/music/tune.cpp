// The tune, fitted to the show. A minor, 16th-note rows, speed 6, at two tempos:
// 131 BPM through the pictures before the 3D part and 140 from there on, so
// that the kick keeps one pulse through each half. Each section plays whole
// bars (the 3D passes' may end on a half bar) and then holds its last chord for
// the rows it still needs to end where its show segment does (a held tail:
// the pad tied in, the bass ringing, the drums resting), or, where its bars
// run past the segment, has its last pattern cut short by whole beats first,
// the cut falling in a fill or a roll. With today's timeline on the default PC,
// the Pentium (bars and held rows, tempo, show time the section begins on):
//
//   logo 1           4 + 1 row     131 BPM    0.0 s  pad alone, swelling in
//   logo 2           4 + 2 rows    131        7.5    the arpeggio joins, soft hats
//   credit picture 1 3             131       15.0    kick and octave bass
//   credit picture 2 2 3/4 + 3     131       20.4    snare, the pluck riff
//   credit picture 3 3             131       25.9    the riff turns to E, a fill
//   3D passes 0, 1   6 1/2 + 4     140       31.4    the main theme and its
//                                                    answer, a turnaround (the
//                                                    half bars follow
//                                                    passes_01_ms)
//   3D pass 2        7             140       42.9    slow motion: the lead alone
//                                                    over the pad, then half-time
//                                                    drums, a roll
//   flash            1/2 + 2       140       54.9    stop-time hit on E, a snare
//                                                    pickup
//   tunnel 1         3 3/4 + 2     140       55.9    rising lead, snares piling up
//   tunnel 2         8             140       62.6    the variation on breakbeats
//   tunnel 3         3 3/4 + 2     140       76.3    the bridge climbs, a roll
//   tunnel 4         8             140       82.9    the pluck riff, the theme an
//                                                    octave up
//   credits scroll   9             140       96.6    climax: up a tone to B
//                                                    minor, the theme and answer
//                                                    at full strength, the last
//                                                    bar slowing to 106
//   end                                     112.3    the last chord, B minor,
//                                                    rings out for 2.9 s; silence
//                                                    until the show stops the
//                                                    music at 115.3 s
//
// Then the module is silent for most of a minute before its order list starts
// again, so that a show that runs a little longer hears silence, not the intro.
//
// A module plays at its own pace and cannot follow the PC's: on a 486 the first
// 3D passes last 20.8 s instead of 11.5, so the tune runs 9.3 s ahead of the
// show from pass 2 on, its climax comes during the tunnel and the last seconds
// of the scroll and the hold after it are silent. That is what the show did on
// such a PC, and it is kept.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "tools/music/arrangement.h"
#include "tools/music/instruments.h"
#include "tools/music/song.h"

namespace song {
namespace {

// The show's timeline on the default PC (bin/demo --headless --trace): when each
// segment begins, in ms of show time, and how long the ones the song measures
// last. The 3D passes 0 and 1 depend on the PC model; their length is the one
// number to change when their pacing does, and everything after them follows it.
namespace show {
constexpr int logo2 = 7477;  // the second logo comes out of white
constexpr int credit_pictures = 14954;
constexpr int credit_picture_ms = 5479;
constexpr int passes_01 = credit_pictures + 3 * credit_picture_ms;
constexpr int passes_01_ms = 11527;
constexpr int pass2 = passes_01 + passes_01_ms;
constexpr int flash = pass2 + 12014;
constexpr int tunnel1 = flash + 1000;
constexpr int tunnel2 = tunnel1 + 6633;   // 15 runs of the tunnel
constexpr int tunnel3 = tunnel2 + 13712;  // 31 runs
constexpr int tunnel4 = tunnel3 + 6635;
constexpr int credits = tunnel4 + 13712;
constexpr int scroll_end = credits + 15714;
constexpr int music_stop = scroll_end + 3000;
}  // namespace show

// Bass roots in the first and second octave, pad tones around middle C.
constexpr Chord Am{21, {45, 48, 52}};
constexpr Chord F{17, {45, 48, 53}};
constexpr Chord C{24, {43, 48, 52}};
constexpr Chord G{19, {43, 47, 50}};
constexpr Chord E{16, {44, 47, 52}};  // the major dominant: harmonic minor's pull home
constexpr Chord Dm{26, {45, 50, 53}};
constexpr Chord Em{16, {43, 47, 52}};

// The climax's key, a whole tone up.
constexpr int climax_shift = 2;
constexpr std::array<Chord, 4> shifted(const std::array<Chord, 4>& chords) {
    std::array<Chord, 4> out = chords;
    for (Chord& c : out) {
        c.root += climax_shift;
        for (int& t : c.tones) t += climax_shift;
    }
    return out;
}

constexpr std::array<Chord, 4> main_chords{Am, F, C, G};
constexpr std::array<Chord, 4> answer_chords{Am, F, G, E};
constexpr std::array<Chord, 4> picture_chords{Am, F, G, G};
constexpr std::array<Chord, 4> turn_chords{Am, F, E, E};
constexpr std::array<Chord, 4> break_chords{Dm, Am, F, E};
constexpr std::array<Chord, 4> variation_chords{F, G, Em, Am};
constexpr std::array<Chord, 4> bridge_chords{Dm, Em, F, G};
constexpr std::array<Chord, 4> dominant{E, E, E, E};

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
// A fill for a bar that is cut to its first half.
constexpr DrumBar half_fill{"x...x.x.........", "..g.xxXX........", "c..............."};
// The flash: one hit, then a pickup of snares into the tunnel (half a bar).
constexpr DrumBar flash_hit{"X...............", "....ggxX........", "................"};
// The last bar before the final chord, slowing down.
constexpr DrumBar last_fill{"X.......x...x...", "....X...xxxxXXXX", "C.C.C.C........."};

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
// The riff with its third bar over E, leading into the theme.
constexpr const char* riff_turn =
    "a5/2 r/1 a5/1 e5/2 g5/2 a5/2 r/2 c6/2 b5/2 "
    "a5/2 r/1 a5/1 f5/2 g5/2 a5/2 r/2 c6/2 a5/2 "
    "e5/2 r/1 e5/1 b4/2 d5/2 e5/2 r/2 g#5/2 b5/2 "
    "r/16";
// Long notes that climb a step each bar while the tunnel speeds up.
constexpr const char* rising = "e5/16 f5/16 g5/16 b5/16";
constexpr const char* rising_bridge = "f5/16 g5/16 a5/16 b5/16";
// The dominant's arpeggio into the last chord (sounding a tone higher there).
constexpr const char* last_run = "e5/4 g#5/4 b5/4 d6/4 r/48";

// Left-right placing on the tracker's 0-15 scale: rhythm and bass in the middle,
// melody and its echo apart, the pad spread wide.
constexpr uint8_t channel_pan[channel_count] = {8, 7, 10, 8, 6, 11, 4, 3, 8, 13, 9, 8};

constexpr uint8_t pad_level = 36;
constexpr uint8_t lead_level = 58;
// The sections before the climax play a little under full strength, so that the
// credits scroll is the loudest part of the show.
constexpr float body_level = 0.9f;
constexpr float climax_level = 1.1f;

constexpr PatternPlan theme_plan{.chords = main_chords,
                                 .drums = bars(driving),
                                 .bass = drive_bass,
                                 .pad_volume = pad_level,
                                 .melody = theme,
                                 .melody_volume = lead_level,
                                 .crash = true,
                                 .level_from = body_level,
                                 .level_to = body_level};
constexpr PatternPlan answer_plan{.chords = answer_chords,
                                  .drums = bars(driving),
                                  .bass = drive_bass,
                                  .arp = arp_up,
                                  .pad_volume = pad_level,
                                  .melody = answer,
                                  .melody_volume = lead_level,
                                  .level_from = body_level,
                                  .level_to = body_level};

// How a section's pace changes inside it.
enum class Pace {
    steady,
    slowing,  // its last bar slows beat by beat: the ritardando into the last chord
};

struct Section {
    const char* segment;
    int show_ms;  // when the segment it goes with begins
    std::vector<PatternPlan> patterns;
    Pace pace = Pace::steady;
};

// The 3D passes 0 and 1: the theme and its answer in turn for as many half bars
// as the passes last, closing with a turnaround on the dominant and a fill into
// pass 2. Half bars keep the section's tempo near the home tempo however short
// the passes are.
std::vector<PatternPlan> passes_01_patterns() {
    constexpr int half_bar_rows = steps_per_bar / 2;
    constexpr double half_bar_ms = half_bar_rows * speed * 2500.0 / tempo;
    int halves = std::max(2, static_cast<int>(std::lround(show::passes_01_ms / half_bar_ms)));
    constexpr int halves_per_pattern = s3m::rows_per_pattern / half_bar_rows;
    std::vector<PatternPlan> out;
    for (int h = 0; h + halves_per_pattern <= halves; h += halves_per_pattern)
        out.push_back(out.size() % 2 ? answer_plan : theme_plan);
    if (int rest = halves % halves_per_pattern) {
        // The last bars of F G E E.
        static constexpr std::array<Chord, 4> turnaround{F, G, E, E};
        PatternPlan p{.rows = rest * half_bar_rows,
                      .chords = turnaround,
                      .drums = bars(driving),
                      .bass = drive_bass,
                      .arp = arp_up_down,
                      .pad_volume = pad_level,
                      .level_from = body_level,
                      .level_to = body_level};
        int turn_bars = (rest + 1) / 2;
        std::rotate(p.chords.begin(), p.chords.begin() + (4 - turn_bars), p.chords.end());
        out.push_back(p);
    }
    PatternPlan& last = out.back();
    bool ends_on_half_bar = last.rows % steps_per_bar != 0;
    last.drums[(last.rows - 1) / steps_per_bar] = ends_on_half_bar ? &half_fill : &fill;
    return out;
}

std::vector<Section> form() {
    return {
        {"logo 1",
         0,
         {{.chords = main_chords,
           .drums = bars(silence),
           .pad_volume = pad_level,
           .level_from = 0.35f,
           .level_to = 0.9f}}},
        {"logo 2",
         show::logo2,
         {{.chords = main_chords,
           .drums = {&silence, &silence, &soft_hats, &hats},
           .arp = arp_up,
           .pad_volume = pad_level,
           .level_from = 0.9f}}},
        {"credit picture 1",
         show::credit_pictures,
         {{.rows = 48,
           .chords = picture_chords,
           .drums = bars(kick_hats),
           .bass = octave_bass,
           .arp = arp_up,
           .pad_volume = pad_level}}},
        {"credit picture 2",
         show::credit_pictures + show::credit_picture_ms,
         {{.rows = 48,
           .chords = picture_chords,
           .drums = bars(four_floor),
           .bass = octave_bass,
           .pad_volume = pad_level,
           .melody = riff,
           .melody_instrument = pluck,
           .melody_volume = 48}}},
        {"credit picture 3",
         show::credit_pictures + 2 * show::credit_picture_ms,
         {{.rows = 48,
           .chords = turn_chords,
           .drums = {&four_floor, &four_floor, &fill, &fill},
           .bass = octave_bass,
           .arp = arp_up,
           .pad_volume = pad_level,
           .melody = riff_turn,
           .melody_instrument = pluck,
           .melody_volume = 48}}},
        {"3D passes 0 and 1", show::passes_01, passes_01_patterns()},
        {"3D pass 2",
         show::pass2,
         {{.chords = break_chords,
           .drums = bars(silence),
           .bass = held_bass,
           .pad_volume = pad_level,
           .melody = break_line,
           .melody_volume = 46,
           .crash = true,
           .level_from = body_level,
           .level_to = body_level},
          {.rows = 48,
           .chords = break_chords,
           .drums = {&half_time, &half_time, &roll, &roll},
           .bass = octave_bass,
           .arp = arp_up_down,
           .pad_volume = pad_level,
           .melody = break_line,
           .melody_volume = 44,
           .level_from = body_level,
           .level_to = body_level}}},
        {"flash",
         show::flash,
         {{.rows = 8,
           .chords = dominant,
           .drums = bars(flash_hit),
           .bass = held_bass,
           .pad_volume = pad_level,
           .crash = true}}},
        {"tunnel 1",
         show::tunnel1,
         {{.chords = main_chords,
           .drums = {&kick_hats, &four_floor, &quarter_snares, &roll},
           .bass = octave_bass,
           .arp = arp_up,
           .pad_volume = pad_level,
           .melody = rising,
           .melody_volume = 46,
           .level_from = body_level,
           .level_to = body_level}}},
        {"tunnel 2",
         show::tunnel2,
         {{.chords = variation_chords,
           .drums = bars(breakbeat),
           .bass = syncopated_bass,
           .pad_volume = pad_level,
           .melody = variation,
           .melody_volume = lead_level,
           .crash = true,
           .level_from = body_level,
           .level_to = body_level},
          {.chords = variation_chords,
           .drums = bars_then(breakbeat, fill),
           .bass = syncopated_bass,
           .arp = arp_up,
           .pad_volume = pad_level,
           .melody = variation_answer,
           .melody_volume = lead_level,
           .level_from = body_level,
           .level_to = body_level}}},
        {"tunnel 3",
         show::tunnel3,
         {{.chords = bridge_chords,
           .drums = {&four_floor, &four_floor, &quarter_snares, &roll},
           .bass = drive_bass,
           .arp = arp_up_down,
           .pad_volume = pad_level,
           .melody = rising_bridge,
           .melody_volume = 46,
           .crash = true,
           .level_from = body_level,
           .level_to = body_level}}},
        {"tunnel 4",
         show::tunnel4,
         {{.chords = main_chords,
           .drums = bars(breakbeat),
           .bass = syncopated_bass,
           .pad_volume = pad_level,
           .melody = riff,
           .melody_instrument = pluck,
           .melody_volume = 52,
           .crash = true,
           .level_from = body_level,
           .level_to = body_level},
          {.chords = answer_chords,
           .drums = bars_then(driving, fill),
           .bass = drive_bass,
           .arp = arp_up,
           .pad_volume = pad_level,
           .melody = theme,
           .melody_transpose = 12,
           .melody_volume = 50,
           .level_from = body_level,
           .level_to = body_level}}},
        {"credits scroll",
         show::credits,
         {{.chords = shifted(main_chords),
           .drums = bars(driving),
           .bass = drive_bass,
           .arp = arp_up,
           .pad_volume = 40,
           .melody = theme,
           .melody_transpose = 12 + climax_shift,
           .melody_volume = 54,
           .crash = true,
           .level_from = climax_level,
           .level_to = climax_level},
          {.chords = shifted(answer_chords),
           .drums = bars_then(driving, fill),
           .bass = drive_bass,
           .arp = arp_up_down,
           .pad_volume = 40,
           .melody = answer,
           .melody_transpose = climax_shift,
           .melody_volume = 60,
           .crash = true,
           .level_from = climax_level,
           .level_to = climax_level},
          {.rows = 16,
           .chords = shifted(dominant),
           .drums = bars(last_fill),
           .bass = held_bass,
           .arp = arp_up,
           .pad_volume = 40,
           .melody = last_run,
           .melody_transpose = climax_shift,
           .melody_volume = 58,
           .level_from = climax_level,
           .level_to = climax_level}},
         Pace::slowing},
    };
}

// The ritardando's tempo per beat of the last bar, as a share of the section's.
constexpr float slowing[] = {1.0f, 0.92f, 0.84f, 0.76f};
constexpr int lowest_tempo = 100, highest_tempo = 180;
constexpr int silent_patterns = 5;  // of 64 rows at the last tempo, 9 s each

// Tempo at each of the `rows` rows of a section played at `tempo`.
std::vector<int> row_tempos(Pace pace, int rows, int tempo) {
    std::vector<int> out(static_cast<size_t>(rows), tempo);
    if (pace == Pace::slowing)
        for (int r = 0; r < steps_per_bar && r < rows; ++r)
            out[out.size() - steps_per_bar + r] =
                static_cast<int>(std::lround(tempo * slowing[r / 4]));
    return out;
}

int rows_of(const std::vector<PatternPlan>& patterns) {
    int rows = 0;
    for (const PatternPlan& p : patterns) rows += p.rows;
    return rows;
}

// One row lasts `speed` ticks of 2.5 / tempo seconds. The show's player (libxmp,
// mixing at 44.1 kHz) makes each tick a whole number of samples, rounding down:
// over two minutes that is a tenth of a second, so the fit counts as it does.
constexpr int mixing_rate = 44100;
double rows_ms(const std::vector<int>& tempos) {
    double ms = 0;
    for (int t : tempos) ms += speed * std::floor(mixing_rate * 2.5 / t) * 1000.0 / mixing_rate;
    return ms;
}

// The tune keeps one tempo through the pictures before the 3D part and the
// song's own from there on: a tempo that moved from section to section to land
// each on its segment was felt under the steady kick. Each section instead
// plays its bars at its tempo and then holds its last chord for the rows it
// still needs (a held tail), or, where its bars run past the segment, has its
// last pattern cut short by whole beats first; either way it ends within half a
// row (57 ms) of where its segment does.
constexpr int intro_tempo = 131;
constexpr size_t first_3d_section = 5;  // "3D passes 0 and 1"

struct FittedSection {
    const char* segment;
    int show_ms;
    int tempo;
    std::vector<PatternPlan> patterns;
    std::vector<int> tempos;  // of every row
};

constexpr const char* held_line = "................";

// The held tail after `last`: its last bar's chord goes on, the pad tied in,
// the bass ringing, the drums resting.
PatternPlan held_after(const PatternPlan& last, int rows) {
    const Chord chord = last.chords[static_cast<size_t>((last.rows - 1) / steps_per_bar)];
    PatternPlan h{.rows = rows,
                  .chords = {chord, chord, chord, chord},
                  .drums = bars(silence),
                  .bass = last.bass ? held_line : nullptr,
                  .pad_volume = last.pad_volume,
                  .level_from = last.level_to,
                  .level_to = last.level_to,
                  .held = true};
    return h;
}

FittedSection fit(const Section& s, int tempo, double start_ms, int end_ms) {
    FittedSection f{s.segment, s.show_ms, tempo, s.patterns, {}};
    const int designed = rows_of(s.patterns);
    auto ends = [&](int rows) { return start_ms + rows_ms(row_tempos(s.pace, rows, tempo)); };
    int rows = designed;
    for (int n = std::max(1, designed - 60); n <= designed + 192; ++n)
        if (std::fabs(ends(n) - end_ms) < std::fabs(ends(rows) - end_ms)) rows = n;
    // The tail goes at the end, or before a slowing section's last pattern, whose
    // last bar slows into the last chord.
    size_t at = f.patterns.size() - (s.pace == Pace::slowing ? 1 : 0);
    PatternPlan& before = f.patterns[at - 1];
    int rest = rows - designed;
    if (rest < 0) {
        int cut = (-rest + 3) / 4 * 4;
        if (cut < before.rows) {
            before.rows -= cut;
            rest += cut;
        } else {
            rest = 0;
        }
    }
    std::vector<PatternPlan> tail;
    for (; rest > 0; rest -= tail.back().rows)
        tail.push_back(held_after(before, std::min(rest, s3m::rows_per_pattern)));
    f.patterns.insert(f.patterns.begin() + static_cast<std::ptrdiff_t>(at), tail.begin(),
                      tail.end());
    f.tempos = row_tempos(s.pace, rows_of(f.patterns), tempo);
    return f;
}

std::vector<FittedSection> fitted_form() {
    std::vector<Section> sections = form();
    std::vector<FittedSection> out;
    double now_ms = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        int end_ms = i + 1 < sections.size() ? sections[i + 1].show_ms : show::scroll_end;
        out.push_back(fit(sections[i], i < first_3d_section ? intro_tempo : tempo, now_ms, end_ms));
        now_ms += rows_ms(out.back().tempos);
    }
    return out;
}

void set_control(s3m::Pattern& p, int row, char letter, uint8_t info) {
    p[row][ch_control].command = s3m::command(letter);
    p[row][ch_control].info = info;
}

// The last chord, struck with a kick and a crash, where every voice still
// sounding lets go: the looped ones fade out within two rows under the strike
// instead of being cut.
s3m::Pattern ending() {
    s3m::Pattern p{};
    auto hit = [&](Channel ch, Instrument instrument, uint8_t volume) {
        p[0][ch].note = s3m::note(drum_pitch / 12, drum_pitch % 12);
        p[0][ch].instrument = instrument;
        p[0][ch].volume = volume;
    };
    hit(ch_pad1, last_chord, 56);
    hit(ch_kick, kick, 54);
    hit(ch_crash, crash, 44);
    for (Channel ch : {ch_bass, ch_lead, ch_echo, ch_pad2, ch_pad3})
        for (int row = 0; row < 2; ++row) {
            p[row][ch].command = s3m::command('D');
            p[row][ch].info = 0x0F;  // down by 15 on every tick but the first
        }
    return p;
}

}  // namespace

bool make_song(s3m::Module* module, std::string* problem) {
    s3m::Module m;
    m.name = "Kelpo";
    m.speed = speed;
    m.tempo = tempo;
    m.mix_volume = 64;
    m.channel_pan.assign(std::begin(channel_pan), std::end(channel_pan));
    m.samples = make_instruments();

    m.tempo = intro_tempo;
    for (const FittedSection& s : fitted_form()) {
        size_t row = 0;
        for (const PatternPlan& plan : s.patterns) {
            m.patterns.emplace_back();
            s3m::Pattern& p = m.patterns.back();
            if (!build_pattern(plan, &p, problem)) return false;
            for (int r = 0; r < plan.rows; ++r, ++row)
                if ((row == 0 && s.tempos[row] != m.tempo) ||
                    (row > 0 && s.tempos[row] != s.tempos[row - 1]))
                    set_control(p, r, 'T', static_cast<uint8_t>(s.tempos[row]));
        }
    }
    m.patterns.push_back(ending());
    for (size_t i = 0; i < m.patterns.size(); ++i) m.orders.push_back(static_cast<uint8_t>(i));
    // Silence after the chord, for most of a minute, before the order list
    // starts again as a tracker's does.
    m.patterns.emplace_back();
    m.orders.insert(m.orders.end(), silent_patterns, static_cast<uint8_t>(m.patterns.size() - 1));
    *module = std::move(m);
    return true;
}

std::vector<Cue> cues() {
    std::vector<Cue> out;
    int order = 0;
    for (const FittedSection& s : fitted_form()) {
        out.push_back({s.segment, s.show_ms, order});
        order += static_cast<int>(s.patterns.size());
    }
    out.push_back({"last chord", show::scroll_end, order});
    return out;
}

int music_stop_ms() { return show::music_stop; }

std::vector<uint8_t> demo_s3m() {
    s3m::Module m;
    std::vector<uint8_t> bytes;
    if (!make_song(&m, nullptr) || !s3m_write(m, &bytes, nullptr)) return {};
    return bytes;
}

}  // namespace song
