// Puts each 64-row pattern of the tune together from its layers.
#include "tools/music/arrangement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tools/music/phrase.h"

namespace song {
namespace {

constexpr int echo_delay = 3;  // rows: a dotted eighth
constexpr float echo_share = 0.4f;
constexpr uint8_t vibrato = 0x42;       // speed 4, depth 2: a gentle singer's vibrato
constexpr int vibrato_from_length = 6;  // rows; shorter notes stay straight
constexpr int vibrato_delay = 3;
constexpr uint8_t crash_volume = 40;

struct HitVolumes {
    char symbol;
    int volume;
};
constexpr HitVolumes kick_volumes[] = {{'x', 46}, {'X', 54}, {'g', 30}};
constexpr HitVolumes snare_volumes[] = {{'x', 54}, {'X', 64}, {'g', 22}};
struct HatHit {
    char symbol;
    Instrument instrument;
    int volume;
};
constexpr HatHit hat_hits[] = {{'c', closed_hat, 22}, {'C', closed_hat, 34}, {'o', open_hat, 28}};

class Writer {
public:
    Writer(const PatternPlan& plan, s3m::Pattern* pattern, std::string* problem)
        : plan_(plan), pattern_(*pattern), problem_(problem) {
        pattern_ = {};
    }

    bool ok() const { return ok_; }

    bool fail(const std::string& text) {
        if (ok_ && problem_) *problem_ = text;
        ok_ = false;
        return false;
    }

    // The loudness ramp applied to a volume at `row`.
    uint8_t scaled(int row, int volume) const {
        float level = plan_.level_from +
                      (plan_.level_to - plan_.level_from) * row / std::max(1.0f, plan_.rows - 1.0f);
        return static_cast<uint8_t>(std::clamp<long>(std::lround(volume * level), 0, 64));
    }

    void note(int row, Channel ch, int pitch, Instrument instrument, int volume) {
        if (row >= plan_.rows) return;
        if (pitch < 0 || pitch >= 8 * 12) {
            fail("note out of range");
            return;
        }
        s3m::Cell& c = cell(row, ch);
        c.note = s3m::note(pitch / 12, pitch % 12);
        c.instrument = instrument;
        c.volume = scaled(row, volume);
    }

    // A note that a tone portamento slides to: no instrument, so the sample
    // sounding goes on at its volume.
    void glide(int row, Channel ch, int pitch) {
        if (row >= plan_.rows) return;
        if (pitch < 0 || pitch >= 8 * 12) {
            fail("note out of range");
            return;
        }
        cell(row, ch).note = s3m::note(pitch / 12, pitch % 12);
    }

    void cut(int row, Channel ch) {
        if (row < plan_.rows) cell(row, ch).note = s3m::note_cut;
    }
    void volume(int row, Channel ch, int volume) {
        if (row < plan_.rows) cell(row, ch).volume = scaled(row, volume);
    }
    void effect(int row, Channel ch, char letter, uint8_t info) {
        if (row >= plan_.rows) return;
        cell(row, ch).command = s3m::command(letter);
        cell(row, ch).info = info;
    }

private:
    s3m::Cell& cell(int row, Channel ch) { return pattern_[row][ch]; }

    const PatternPlan& plan_;
    s3m::Pattern& pattern_;
    std::string* problem_;
    bool ok_ = true;
};

bool is_bar(const char* steps) { return steps && std::strlen(steps) == steps_per_bar; }

template <typename Table>
const auto* find_hit(const Table& table, char symbol) {
    auto it = std::find_if(std::begin(table), std::end(table),
                           [&](const auto& h) { return h.symbol == symbol; });
    return it == std::end(table) ? nullptr : &*it;
}

// Kick and snare lines; a roll rises from soft to full over the bar.
void write_hits(Writer& w, int bar, const char* steps, Channel ch, Instrument instrument,
                const HitVolumes (&volumes)[3]) {
    for (int s = 0; s < steps_per_bar; ++s) {
        int row = bar * steps_per_bar + s;
        if (steps[s] == 'r')
            w.note(row, ch, drum_pitch, instrument, 20 + 44 * s / (steps_per_bar - 1));
        else if (const HitVolumes* hit = find_hit(volumes, steps[s]))
            w.note(row, ch, drum_pitch, instrument, hit->volume);
        else if (steps[s] != '.')
            w.fail(std::string("unknown drum step '") + steps[s] + "'");
    }
}

void write_drums(Writer& w, const PatternPlan& plan) {
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        const DrumBar* d = plan.drums[bar];
        if (!d) continue;
        if (!is_bar(d->kick) || !is_bar(d->snare) || !is_bar(d->hat)) {
            w.fail("drum bar is not 16 steps");
            return;
        }
        write_hits(w, bar, d->kick, ch_kick, kick, kick_volumes);
        write_hits(w, bar, d->snare, ch_snare, snare, snare_volumes);
        for (int s = 0; s < steps_per_bar; ++s) {
            if (const HatHit* hit = find_hit(hat_hits, d->hat[s]))
                w.note(bar * steps_per_bar + s, ch_hat, drum_pitch, hit->instrument, hit->volume);
            else if (d->hat[s] != '.')
                w.fail(std::string("unknown hat step '") + d->hat[s] + "'");
        }
    }
    if (plan.crash) w.note(0, ch_crash, drum_pitch, crash, crash_volume);
}

// The looped instruments hold a note until something ends it: a layer that is
// absent from a pattern silences what the pattern before left sounding.
void write_bass(Writer& w, const PatternPlan& plan) {
    if (!plan.bass) {
        w.cut(0, ch_bass);
        return;
    }
    if (!is_bar(plan.bass)) {
        w.fail("bass line is not 16 steps");
        return;
    }
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
        int root = plan.chords[bar].root + 12 * bass_octave_shift;
        for (int s = 0; s < steps_per_bar; ++s) {
            int row = bar * steps_per_bar + s;
            int on_beat = s % 4 == 0 ? 46 : 40;
            switch (plan.bass[s]) {
                case 'R':
                    w.note(row, ch_bass, root, bass, on_beat);
                    break;
                case 'O':
                    w.note(row, ch_bass, root + 12, bass, on_beat);
                    break;
                case 'F':
                    w.note(row, ch_bass, root + 7, bass, on_beat);
                    break;
                case '-':
                    w.cut(row, ch_bass);
                    break;
                case '.':
                    break;
                default:
                    w.fail(std::string("unknown bass step '") + plan.bass[s] + "'");
            }
        }
    }
}

// The chord on three channels, struck at the pattern's first bar and tied over
// into the next bars: a tone the chord keeps goes on sounding, and a tone that
// changes glides there at once (a tone portamento too fast to hear as a slide)
// instead of being struck again, which would cut the pad and let it swell back
// in over its slow attack, a hole at every bar. During a ramp the held chord
// follows the ramp every four rows.
void write_pad(Writer& w, const PatternPlan& plan) {
    constexpr Channel pads[] = {ch_pad1, ch_pad2, ch_pad3};
    if (!plan.pad_volume) {
        for (Channel ch : pads) w.cut(0, ch);
        return;
    }
    bool ramp = plan.level_from != plan.level_to;
    for (int bar = 0; bar < bars_per_pattern; ++bar)
        for (int i = 0; i < 3; ++i) {
            int row = bar * steps_per_bar;
            int tone = plan.chords[bar].tones[i];
            if (bar == 0 && plan.held) {
                // Tied in from the pattern before, which sounds the same chord.
            } else if (bar == 0) {
                w.note(row, pads[i], tone, pad, plan.pad_volume);
            } else if (tone != plan.chords[bar - 1].tones[i]) {
                w.glide(row, pads[i], tone);
                w.effect(row, pads[i], 'G', 0xFF);
            }
            for (int r = bar == 0 ? 4 : 0; ramp && r < steps_per_bar; r += 4)
                w.volume(row + r, pads[i], plan.pad_volume);
        }
}

void write_arp(Writer& w, const PatternPlan& plan) {
    if (!plan.arp) return;
    size_t length = std::strlen(plan.arp);
    if (length == 0) {
        w.fail("empty arpeggio");
        return;
    }
    for (int row = 0; row < s3m::rows_per_pattern; ++row) {
        const Chord& chord = plan.chords[row / steps_per_bar];
        int index = plan.arp[row % length] - '0';
        if (index < 0 || index > 3) {
            w.fail("arpeggio index out of range");
            return;
        }
        int pitch = index < 3 ? chord.tones[index] + 12 : chord.tones[0] + 24;
        w.note(row, ch_arp, pitch, pluck, row % 4 == 0 ? 26 : 20);
    }
}

void write_melody(Writer& w, const PatternPlan& plan) {
    if (!plan.melody) {
        w.cut(0, ch_lead);
        w.cut(0, ch_echo);
        return;
    }
    std::vector<PhraseNote> notes;
    std::string problem;
    if (!parse_phrase(plan.melody, &notes, &problem)) {
        w.fail(problem);
        return;
    }
    if (phrase_rows(notes) != s3m::rows_per_pattern) {
        w.fail("melody is not 64 rows");
        return;
    }
    int echo_volume = static_cast<int>(plan.melody_volume * echo_share);
    for (const PhraseNote& n : notes) {
        int late = n.row + echo_delay;
        if (n.pitch == rest) {
            w.cut(n.row, ch_lead);
            if (late < s3m::rows_per_pattern) w.cut(late, ch_echo);
            continue;
        }
        int pitch = n.pitch + plan.melody_transpose;
        w.note(n.row, ch_lead, pitch, plan.melody_instrument, plan.melody_volume);
        if (n.length >= vibrato_from_length)
            for (int r = n.row + vibrato_delay; r < n.row + n.length; ++r)
                w.effect(r, ch_lead, 'H', vibrato);
        if (late < s3m::rows_per_pattern)
            w.note(late, ch_echo, pitch, plan.melody_instrument, echo_volume);
    }
}

}  // namespace

bool build_pattern(const PatternPlan& plan, s3m::Pattern* pattern, std::string* problem) {
    Writer w(plan, pattern, problem);
    if (plan.rows <= 0 || plan.rows > s3m::rows_per_pattern || (plan.rows % 4 && !plan.held)) {
        w.fail("pattern length is not a whole number of beats");
        return false;
    }
    if (plan.rows < s3m::rows_per_pattern) w.effect(plan.rows - 1, ch_control, 'C', 0);
    write_drums(w, plan);
    write_bass(w, plan);
    write_pad(w, plan);
    write_arp(w, plan);
    write_melody(w, plan);
    return w.ok();
}

}  // namespace song
