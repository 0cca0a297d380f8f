// Melodies as text, and the patterns the arrangement builds from its layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/music/arrangement.h"
#include "tools/music/phrase.h"

namespace {

TEST(Phrase, ReadsNotesRestsAndLengths) {
    std::vector<song::PhraseNote> notes;
    std::string problem;
    ASSERT_TRUE(song::parse_phrase("c#5/3  r/1 a0/12 b7/2", &notes, &problem)) << problem;
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].pitch, 12 * 5 + 1);
    EXPECT_EQ(notes[0].length, 3);
    EXPECT_EQ(notes[1].pitch, song::rest);
    EXPECT_EQ(notes[1].row, 3);
    EXPECT_EQ(notes[2].pitch, 9);
    EXPECT_EQ(notes[2].row, 4);
    EXPECT_EQ(notes[3].pitch, 12 * 7 + 11);
    EXPECT_EQ(song::phrase_rows(notes), 18);
}

TEST(Phrase, RefusesWhatIsNotANote) {
    for (const char* bad :
         {"h4/2", "c5", "c5/0", "c8/1", "c5/2x", "r", "r/-1", "c#/2", "b#4/1", "C5/2"}) {
        SCOPED_TRACE(bad);
        std::vector<song::PhraseNote> notes;
        std::string problem;
        EXPECT_FALSE(song::parse_phrase((std::string("a4/1 ") + bad).c_str(), &notes, &problem));
        EXPECT_NE(problem.find(bad), std::string::npos) << problem;
    }
}

constexpr song::Chord am{21, {45, 48, 52}};
constexpr song::DrumBar beat{"x...x...x...x...", "....x.......x...", "c.o.c.o.c.o.c.o."};

song::PatternPlan spec_with(const char* melody) {
    song::PatternPlan plan{.chords = {am, am, am, am}, .drums = {&beat, &beat, &beat, &beat}};
    plan.melody = melody;
    plan.melody_volume = 50;
    return plan;
}

// The echo repeats the melody three rows later, quieter; long notes get vibrato
// after their start, short ones none.
TEST(Arrangement, TheMelodyHasItsEchoAndVibrato) {
    song::PatternPlan plan = spec_with("a4/8 c5/2 r/54");
    s3m::Pattern p;
    std::string problem;
    ASSERT_TRUE(song::build_pattern(plan, &p, &problem)) << problem;
    EXPECT_EQ(p[0][song::ch_lead].note, s3m::note(4, 9));
    EXPECT_EQ(p[0][song::ch_lead].volume, 50);
    EXPECT_EQ(p[3][song::ch_echo].note, s3m::note(4, 9));
    EXPECT_EQ(p[3][song::ch_echo].volume, 20);
    EXPECT_EQ(p[8][song::ch_lead].note, s3m::note(5, 0));
    EXPECT_EQ(p[10][song::ch_lead].note, s3m::note_cut);
    EXPECT_EQ(p[13][song::ch_echo].note, s3m::note_cut);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(p[row][song::ch_lead].command != 0, row >= 3 && row < 8) << row;
}

// Looped instruments hold their note until something ends it: a pattern without
// a layer silences what the previous pattern left sounding there.
TEST(Arrangement, AnAbsentLayerCutsItsChannels) {
    s3m::Pattern p;
    ASSERT_TRUE(song::build_pattern(spec_with(nullptr), &p, nullptr));
    for (song::Channel ch :
         {song::ch_bass, song::ch_lead, song::ch_echo, song::ch_pad1, song::ch_pad2, song::ch_pad3})
        EXPECT_EQ(p[0][ch].note, s3m::note_cut) << int(ch);
    EXPECT_EQ(p[0][song::ch_kick].note, s3m::note(4, 0));
}

TEST(Arrangement, RefusesMalformedLayers) {
    static constexpr song::DrumBar short_bar{"x...x...x...x..", "................",
                                             "................"};
    static constexpr song::DrumBar unknown_step{"x...x...x...x..q", "................",
                                                "................"};
    struct Case {
        const char* what;
        song::PatternPlan plan;
    } cases[] = {
        {"melody of 63 rows", spec_with("a4/63")},
        {"melody of 65 rows", spec_with("a4/65")},
        {"note past octave 7",
         [] {
             auto s = spec_with("b7/64");
             s.melody_transpose = 1;
             return s;
         }()},
        {"drum bar of 15 steps",
         [] {
             auto s = spec_with(nullptr);
             s.drums[2] = &short_bar;
             return s;
         }()},
        {"unknown drum step",
         [] {
             auto s = spec_with(nullptr);
             s.drums[0] = &unknown_step;
             return s;
         }()},
        {"bass line of 4 steps",
         [] {
             auto s = spec_with(nullptr);
             s.bass = "R-O-";
             return s;
         }()},
        {"pattern of 30 rows",
         [] {
             auto s = spec_with(nullptr);
             s.rows = 30;
             return s;
         }()},
        {"arpeggio index 4",
         [] {
             auto s = spec_with(nullptr);
             s.arp = "0124";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s3m::Pattern p;
        std::string problem;
        EXPECT_FALSE(song::build_pattern(c.plan, &p, &problem));
        EXPECT_FALSE(problem.empty());
    }
}

// A pattern shorter than 64 rows ends with a break on its last row, and no layer
// writes past it, not even a melody that goes on.
TEST(Arrangement, AShortPatternEndsWithABreakAndNothingAfter) {
    song::PatternPlan plan = spec_with("a4/16 c5/16 e5/32");
    plan.rows = 24;
    plan.arp = "0123";
    plan.bass = "R-O-R-O-R-O-R-O-";
    plan.pad_volume = 30;
    s3m::Pattern p;
    ASSERT_TRUE(song::build_pattern(plan, &p, nullptr));
    EXPECT_EQ(p[23][song::ch_control].command, s3m::command('C'));
    EXPECT_EQ(p[23][song::ch_control].info, 0);
    EXPECT_EQ(p[16][song::ch_lead].note, s3m::note(5, 0));
    // The pad's chord is struck once and held (tied) into the next bar.
    EXPECT_EQ(p[0][song::ch_pad1].note, s3m::note(3, 9));
    EXPECT_EQ(p[16][song::ch_pad1].note, s3m::no_note);
    for (int row = 24; row < 64; ++row)
        for (const s3m::Cell& c : p[row]) EXPECT_TRUE(c.empty()) << row;
}

// A loudness ramp scales the notes along the pattern and keeps a held pad chord
// following it, across the bar lines it is tied over too.
TEST(Arrangement, ARampScalesTheVolumes) {
    song::PatternPlan plan = spec_with(nullptr);
    plan.pad_volume = 40;
    plan.level_from = 1.0f;
    plan.level_to = 0.0f;
    s3m::Pattern p;
    ASSERT_TRUE(song::build_pattern(plan, &p, nullptr));
    EXPECT_EQ(p[0][song::ch_pad1].volume, 40);
    EXPECT_LT(p[48][song::ch_pad1].volume, 40 / 4 + 1);
    int last = 64;
    for (int row = 0; row < 64; row += 4) {
        ASSERT_NE(p[row][song::ch_pad2].volume, s3m::no_volume) << row;
        EXPECT_LE(p[row][song::ch_pad2].volume, last);
        last = p[row][song::ch_pad2].volume;
    }
}

}  // namespace
