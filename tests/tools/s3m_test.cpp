// The S3M writer: what libxmp reads back is what was written, and modules that
// cannot be S3M files are refused.
#include <gtest/gtest.h>
#include <xmp.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/s3m/s3m.h"

namespace {

// libxmp's own numbers for what the test module uses: notes count from C-0 = 13,
// a cut becomes its key-off, volumes are stored plus one, and the S3M commands
// map to these effect codes.
constexpr int xmp_note(uint8_t s3m_note) { return 13 + 12 * (s3m_note >> 4) + (s3m_note & 15); }
// Pairs an S3M command letter with the number libxmp gives that effect once the file is loaded.
struct EffectCode {
    char letter;
    int xmp;
};
// Holds the letters that small_module() uses. A cell with another letter needs an entry here as
// well, or the comparison in the cell test fails.
constexpr EffectCode effect_codes[] = {
    {'A', 0xA3}, {'T', 0xAB}, {'H', 0x04}, {'C', 0x0D}, {'D', 0x0A}};

// Takes the command as a cell stores it, not the letter, so each table letter goes through
// s3m::command() before it is compared.
int xmp_effect(uint8_t command) {
    for (const EffectCode& e : effect_codes)
        if (s3m::command(e.letter) == command) return e.xmp;
    // An event's effect type is an unsigned byte, so -1 matches none of them and a missing table
    // entry shows up as a failure.
    return -1;
}

// The caller keeps every value within 16 bits, since the cast does not clamp: ramp(100, -30000,
// 600) ends at -30000 + 99 * 600 = 29400.
std::vector<int16_t> ramp(size_t n, int start, int step) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(start + step * static_cast<int>(i));
    return v;
}

// The valid module that the tests share. Several of them hard-code its 3 channels, 2 samples, 2
// patterns and 3 orders, and each refusal starts from it, so a change here has to be followed
// there.
s3m::Module small_module() {
    s3m::Module m;
    m.name = "Round trip";
    m.speed = 5;
    m.tempo = 130;
    m.channel_pan = {2, 8, 13};
    // After the frames come the C-4 rate, the volume, and the loop's begin and end. The first
    // sample loops over frames 10 to 89, as the end is exclusive; equal begin and end, as in the
    // second, mean no loop.
    m.samples = {{"Looped", ramp(100, -30000, 600), 8363, 40, 10, 90},
                 {"One shot", ramp(51, 32767, -1285), 16726, 64, 0, 0}};
    m.patterns.resize(2);
    // Indices run pattern, row, channel. Cells not set here keep their defaults, and the cell test
    // compares those too.
    m.patterns[0][0][0] = {s3m::note(4, 0), 1, 33, s3m::command('A'), 4};
    m.patterns[0][1][1] = {s3m::note(2, 11), 2, s3m::no_volume, s3m::command('T'), 140};
    m.patterns[0][2][2] = {s3m::note_cut, 0, s3m::no_volume, s3m::command('H'), 0x42};
    // Volume 0 with no note: a set volume of 0 has to stay distinct from no_volume.
    m.patterns[0][3][2] = {s3m::no_note, 0, 0, s3m::command('C'), 0x10};
    // The last row with the highest note, which libxmp numbers 13 + 12 * 7 + 11 = 108; the next
    // line has the lowest, 13.
    m.patterns[0][63][0] = {s3m::note(7, 11), 2, 64, 0, 0};
    m.patterns[1][5][0] = {s3m::note(0, 0), 1, 64, 0, 0};
    m.patterns[1][6][2] = {s3m::note(5, 3), 2, s3m::no_volume, s3m::command('D'), 0x0F};
    // Starts with pattern 1 and repeats it, so an order list written as plain 0, 1, 2 would not
    // pass.
    m.orders = {1, 0, 1};
    return m;
}

// Owns a libxmp context and the module loaded into it. Check ok() before mod() or event(): after a
// failed load info_.mod is still null. References they return last as long as this object.
class Loaded {
public:
    explicit Loaded(const std::vector<uint8_t>& bytes) : ctx_(xmp_create_context()) {
        ok_ = xmp_load_module_from_memory(ctx_, bytes.data(), static_cast<long>(bytes.size())) == 0;
        if (ok_) xmp_get_module_info(ctx_, &info_);
    }
    ~Loaded() {
        // Only a loaded module is released, and that comes before its context is freed.
        if (ok_) xmp_release_module(ctx_);
        xmp_free_context(ctx_);
    }
    bool ok() const { return ok_; }
    const xmp_module& mod() const { return *info_.mod; }
    const xmp_event& event(int pattern, int channel, int row) const {
        const xmp_module& m = mod();
        // A libxmp pattern holds a track number for each channel, and the rows are in the track,
        // hence the two lookups.
        return m.xxt[m.xxp[pattern]->index[channel]]->event[row];
    }

private:
    xmp_context ctx_;
    xmp_module_info info_{};
    bool ok_ = false;
};

TEST(S3mWriter, LibxmpReadsBackTheHeaderChannelsAndOrders) {
    s3m::Module m = small_module();
    std::vector<uint8_t> bytes;
    std::string problem;
    ASSERT_TRUE(s3m::s3m_write(m, &bytes, &problem)) << problem;
    Loaded l(bytes);
    ASSERT_TRUE(l.ok());
    EXPECT_STREQ(l.mod().name, "Round trip");
    EXPECT_EQ(l.mod().chn, 3);
    EXPECT_EQ(l.mod().spd, 5);
    EXPECT_EQ(l.mod().bpm, 130);
    // Pan table entries p become p * 16 on libxmp's 0-255 scale.
    EXPECT_EQ(l.mod().xxc[0].pan, 2 * 16);
    EXPECT_EQ(l.mod().xxc[1].pan, 8 * 16);
    EXPECT_EQ(l.mod().xxc[2].pan, 13 * 16);
    // The end mark is written after the orders.
    ASSERT_EQ(l.mod().len, 4);
    EXPECT_EQ(std::vector<int>(l.mod().xxo, l.mod().xxo + 4), (std::vector<int>{1, 0, 1, 255}));
    EXPECT_EQ(l.mod().pat, 2);
}

TEST(S3mWriter, LibxmpReadsBackTheSamples) {
    s3m::Module m = small_module();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(s3m::s3m_write(m, &bytes, nullptr));
    Loaded l(bytes);
    ASSERT_TRUE(l.ok());
    ASSERT_EQ(l.mod().smp, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const s3m::Sample& want = m.samples[i];
        const xmp_sample& got = l.mod().xxs[i];
        EXPECT_STREQ(l.mod().xxi[i].name, want.name.c_str());
        EXPECT_EQ(got.len, static_cast<int>(want.frames.size()));
        EXPECT_TRUE(got.flg & XMP_SAMPLE_16BIT);
        EXPECT_EQ((got.flg & XMP_SAMPLE_LOOP) != 0, want.loop_end > want.loop_begin);
        if (want.loop_end > want.loop_begin) {
            EXPECT_EQ(got.lps, static_cast<int>(want.loop_begin));
            EXPECT_EQ(got.lpe, static_cast<int>(want.loop_end));
        }
        // Unlike the volumes in pattern events, a sample's default volume is not stored plus one.
        EXPECT_EQ(l.mod().xxi[i].sub[0].vol, want.volume);
        // Past a loop's end libxmp keeps a copy of the loop's start for its
        // interpolation; nothing plays those frames.
        size_t audible = want.loop_end > want.loop_begin ? want.loop_end : want.frames.size();
        // libxmp hands out sample data as bytes; through this pointer the offsets below count
        // 16-bit frames.
        const int16_t* data = reinterpret_cast<const int16_t*>(got.data);
        EXPECT_EQ(std::vector<int16_t>(data, data + audible),
                  std::vector<int16_t>(want.frames.begin(), want.frames.begin() + audible));
    }
    // Twice the C-4 rate is an octave up.
    EXPECT_EQ(l.mod().xxi[1].sub[0].xpo - l.mod().xxi[0].sub[0].xpo, 12);
}

TEST(S3mWriter, LibxmpReadsBackEveryCell) {
    s3m::Module m = small_module();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(s3m::s3m_write(m, &bytes, nullptr));
    Loaded l(bytes);
    ASSERT_TRUE(l.ok());
    for (int p = 0; p < 2; ++p)
        for (int ch = 0; ch < 3; ++ch)
            for (int row = 0; row < s3m::rows_per_pattern; ++row) {
                SCOPED_TRACE(testing::Message()
                             << "pattern " << p << " channel " << ch << " row " << row);
                const s3m::Cell& c = m.patterns[p][row][ch];
                const xmp_event& e = l.event(p, ch, row);
                int note = c.note == s3m::no_note    ? 0
                           : c.note == s3m::note_cut ? XMP_KEY_OFF
                                                     : xmp_note(c.note);
                EXPECT_EQ(e.note, note);
                EXPECT_EQ(e.ins, c.instrument);
                // The added one keeps silence apart from no volume: 33 reads back as 34, 0 as 1,
                // and no_volume as 0.
                EXPECT_EQ(e.vol, c.volume == s3m::no_volume ? 0 : c.volume + 1);
                EXPECT_EQ(e.fxt, c.command ? xmp_effect(c.command) : 0);
                EXPECT_EQ(e.fxp, c.command ? c.info : 0);
            }
}

// Reads the raw bytes instead of asking libxmp, to check the layout itself: header, orders,
// pointers to samples and then patterns, pan table.
TEST(S3mWriter, BlocksStartOnParagraphs) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(s3m::s3m_write(small_module(), &bytes, nullptr));
    ASSERT_GE(bytes.size(), 0x60u);
    // Little-endian, low byte first.
    auto u16 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8; };
    EXPECT_EQ(bytes.size() % 16, 0u);
    EXPECT_EQ(std::string(bytes.begin() + 0x2C, bytes.begin() + 0x30), "SCRM");
    size_t orders = u16(0x20), samples = u16(0x22), patterns = u16(0x24);
    EXPECT_EQ(orders % 2, 0u);
    // The order count includes the end mark, so here the pointers start at 0x60 + 4 = 0x64 and the
    // pan table at 0x64 + 2 * 4 = 0x6C.
    size_t pointers = 0x60 + orders;
    for (size_t i = 0; i < samples + patterns; ++i) {
        // Pointers count paragraphs of 16 bytes, so a block can only be addressed if it starts on
        // one.
        size_t at = static_cast<size_t>(u16(pointers + 2 * i)) * 16;
        ASSERT_LT(at, bytes.size());
        if (i < samples) {
            EXPECT_EQ(std::string(bytes.begin() + at + 0x4C, bytes.begin() + at + 0x50), "SCRS");
        }
    }
    // Every used channel has a valid pan entry; the unused ones are marked unused.
    size_t pans = pointers + 2 * (samples + patterns);
    // This header value announces that a pan table follows the pointers.
    EXPECT_EQ(bytes[0x35], 0xFC);
    for (size_t ch = 0; ch < 32; ++ch) {
        EXPECT_EQ(bytes[0x40 + ch], ch < 3 ? ch : 0xFF);
        // Bit 0x20 marks a pan entry as valid.
        EXPECT_EQ((bytes[pans + ch] & 0x20) != 0, ch < 3);
    }
}

struct Refusal {
    const char* what;
    std::function<void(s3m::Module&)> spoil;
};

const Refusal refusals[] = {
    {"17 channels", [](s3m::Module& m) { m.channel_pan.assign(17, 8); }},
    {"no channels", [](s3m::Module& m) { m.channel_pan.clear(); }},
    {"pan above 15", [](s3m::Module& m) { m.channel_pan[1] = 16; }},
    {"100 samples", [](s3m::Module& m) { m.samples.resize(100, m.samples[0]); }},
    {"empty sample",
     [](s3m::Module& m) {
         // The loop goes too, so that it does not point past the end of the emptied sample.
         m.samples[0].frames.clear(), m.samples[0].loop_end = 0, m.samples[0].loop_begin = 0;
     }},
    {"sample over 64000 frames", [](s3m::Module& m) { m.samples[1].frames.resize(64001); }},
    {"loop past the end", [](s3m::Module& m) { m.samples[0].loop_end = 101; }},
    {"loop begins after its end", [](s3m::Module& m) { m.samples[0].loop_begin = 95; }},
    {"C-4 rate of 16 bits", [](s3m::Module& m) { m.samples[0].c2spd = 65536; }},
    {"sample volume 65", [](s3m::Module& m) { m.samples[0].volume = 65; }},
    {"no patterns", [](s3m::Module& m) { m.patterns.clear(), m.orders = {}; }},
    {"order names no pattern", [](s3m::Module& m) { m.orders.push_back(2); }},
    {"no orders", [](s3m::Module& m) { m.orders.clear(); }},
    {"cell in an unused channel",
     [](s3m::Module& m) { m.patterns[1][0][3].note = s3m::note(4, 0); }},
    {"octave 8", [](s3m::Module& m) { m.patterns[1][0][0].note = s3m::note(8, 0); }},
    {"semitone 12", [](s3m::Module& m) { m.patterns[1][0][0].note = s3m::note(4, 12); }},
    {"instrument past the samples", [](s3m::Module& m) { m.patterns[1][0][0].instrument = 3; }},
    {"volume 65", [](s3m::Module& m) { m.patterns[1][0][0].volume = 65; }},
    {"name of 26 characters", [](s3m::Module& m) { m.name = std::string(26, 'n'); }},
    {"speed 0", [](s3m::Module& m) { m.speed = 0; }},
    {"tempo 32", [](s3m::Module& m) { m.tempo = 32; }},
    {"more than 1 MiB",
     [](s3m::Module& m) {
         // 9 * 60000 frames of 2 bytes are 1,080,000 bytes, over the 1,048,576 of 1 MiB, while
         // each sample stays under 64000 frames; 8 would make only 960,000.
         m.samples.assign(9, {"Big", std::vector<int16_t>(60000), 8363, 64, 0, 0});
     }},
};

TEST(S3mWriter, RefusesWhatAnS3mCannotHold) {
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // A fresh module each time, so that one entry's damage does not carry over to the next.
        s3m::Module m = small_module();
        r.spoil(m);
        std::vector<uint8_t> bytes;
        std::string problem;
        EXPECT_FALSE(s3m::s3m_write(m, &bytes, &problem));
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
