// The S3M layout: header, order list, parapointers, pan table, sample headers,
// packed patterns, sample data; every block reached through a parapointer starts
// on a 16-byte boundary.
#include <algorithm>

#include "tools/s3m/s3m.h"

namespace s3m {
namespace {

// Turns a Module into the bytes of an S3M file, written front to back with no patching of earlier
// bytes. s3m_write has the module checked, then packs the patterns, because their packed sizes
// decide where everything after them lies. From those sizes it works out the offset of each block,
// and only then writes the blocks through Bytes in the same order. The offsets and the writing are
// two separate accounts of one layout, so a change to a block's size, order or padding has to be
// made in both.
constexpr size_t header_bytes = 0x60;
constexpr size_t sample_header_bytes = 80;
constexpr uint16_t tracker_id = 0x1320;  // players pick ST3.20 behaviour from this
constexpr uint16_t unsigned_samples = 2;
constexpr uint8_t stereo = 0x80;  // without it one player mixes quieter and mono
constexpr uint8_t pan_table_present = 0xFC;
constexpr uint8_t pan_valid = 0x20;
constexpr uint8_t unused_channel = 0xFF;
constexpr uint8_t flag_loop = 1, flag_16bit = 4;

// Appends little-endian values to the caller's vector. The vector is emptied first, so size() is
// also the current file offset, which align16 depends on.
class Bytes {
public:
    explicit Bytes(std::vector<uint8_t>* out) : out_(*out) { out_.clear(); }
    size_t size() const { return out_.size(); }
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v) { u8(v & 0xFF), u8(v >> 8); }
    void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    // Fills exactly width bytes: a shorter string is padded with zeros, a longer one is cut, and
    // one that fits exactly gets no terminator, as "SCRM" with width 4.
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    // The outer remainder turns a padding of 16 into 0: at size 97 it adds 15 bytes, at size 96
    // none.
    void align16() { zeros((16 - size() % 16) % 16); }

private:
    std::vector<uint8_t>& out_;
};

// Returns false so that a check can report and leave in one statement; problem may be null when
// the caller wants no text.
bool fail(std::string* problem, std::string text) {
    if (problem) *problem = std::move(text);
    return false;
}

bool check_sample(const Sample& s, std::string* problem) {
    if (s.name.size() > max_name) return fail(problem, "sample name too long: " + s.name);
    if (s.frames.empty() || s.frames.size() > max_sample_frames)
        return fail(problem, "sample length out of range: " + s.name);
    // Equal begin and end pass, and write_sample_header takes them as no loop.
    if (s.loop_end > s.frames.size() || s.loop_begin > s.loop_end)
        return fail(problem, "sample loop outside the sample: " + s.name);
    if (s.c2spd == 0 || s.c2spd > 0xFFFF)
        return fail(problem, "sample rate out of range: " + s.name);
    if (s.volume > 64) return fail(problem, "sample volume above 64: " + s.name);
    return true;
}

bool check_cell(const Cell& c, size_t samples) {
    // A note holds the octave in its high four bits and the semitone in its low four: 0x4B (octave
    // 4, semitone 11) passes, 0x4C does not.
    bool note_ok =
        c.note == no_note || c.note == note_cut || ((c.note >> 4) <= 7 && (c.note & 15) <= 11);
    // Instruments count from 1, with 0 for none, so a number equal to the sample count is still
    // valid.
    return note_ok && c.instrument <= samples && (c.volume == no_volume || c.volume <= 64);
}

// Stops at the first problem found. The limits also keep the later narrowing to bytes and 16-bit
// words from losing bits.
bool check(const Module& m, std::string* problem) {
    size_t channels = m.channel_pan.size();
    if (m.name.size() > max_name) return fail(problem, "song name too long");
    if (channels == 0 || channels > max_channels)
        return fail(problem, "channel count out of range");
    if (std::any_of(m.channel_pan.begin(), m.channel_pan.end(), [](uint8_t p) { return p > 15; }))
        return fail(problem, "channel pan above 15");
    if (m.samples.size() > max_samples) return fail(problem, "too many samples");
    if (m.patterns.empty() || m.patterns.size() > max_patterns)
        return fail(problem, "pattern count out of range");
    if (m.orders.empty() || m.orders.size() > 255)
        return fail(problem, "order list length out of range");
    if (std::any_of(m.orders.begin(), m.orders.end(),
                    [&](uint8_t o) { return o >= m.patterns.size(); }))
        return fail(problem, "order names a missing pattern");
    // The upper limit of 127 on the mix volume keeps bit 7 free, where write_header puts the
    // stereo flag.
    if (m.speed == 0 || m.speed == 255 || m.tempo < 33 || m.global_volume > 64 ||
        m.mix_volume < 16 || m.mix_volume > 127)
        return fail(problem, "header value out of range");
    for (const Sample& s : m.samples)
        if (!check_sample(s, problem)) return false;
    for (const Pattern& p : m.patterns)
        for (const Row& row : p)
            for (size_t ch = 0; ch < row.size(); ++ch) {
                if (!check_cell(row[ch], m.samples.size()))
                    return fail(problem, "pattern cell out of range");
                // pack writes any non-empty cell whatever its channel, so a stray one would end up
                // in a channel the header marks as unused.
                if (ch >= channels && !row[ch].empty())
                    return fail(problem, "pattern cell in an unused channel");
            }
    return true;
}

// Rows are lists of the non-empty cells, each led by a byte that says which of
// note+instrument, volume and command+info follow, and ended by a zero byte.
std::vector<uint8_t> pack(const Pattern& p) {
    std::vector<uint8_t> data;
    for (const Row& row : p) {
        for (size_t ch = 0; ch < row.size(); ++ch) {
            const Cell& c = row[ch];
            // Skipping matters most on channel 0: a leading byte without flags would be 0 there,
            // which means the end of the row.
            if (c.empty()) continue;
            // Note and instrument share one flag, so when either is set both bytes are written,
            // the other with its "none" value.
            bool has_note = c.note != no_note || c.instrument != 0;
            bool has_volume = c.volume != no_volume;
            bool has_command = c.command != 0;
            // Channel 2 with a note and a volume gives 2 | 0x20 | 0x40 = 0x62, followed by three
            // bytes. The channel has to stay below 32 or it would run into the flags.
            data.push_back(static_cast<uint8_t>(
                ch | (has_note ? 0x20 : 0) | (has_volume ? 0x40 : 0) | (has_command ? 0x80 : 0)));
            if (has_note) data.push_back(c.note), data.push_back(c.instrument);
            if (has_volume) data.push_back(c.volume);
            if (has_command) data.push_back(c.command), data.push_back(c.info);
        }
        data.push_back(0);
    }
    return data;
}

// Has to write exactly header_bytes, since the offsets are computed from that constant. The orders
// argument is the length with end marks and padding, not the module's own count.
void write_header(Bytes& out, const Module& m, size_t orders) {
    out.text(m.name, 28);
    out.u8(0x1A);
    out.u8(0x10);  // ST3 module
    out.u16(0);
    out.u16(static_cast<uint16_t>(orders));
    out.u16(static_cast<uint16_t>(m.samples.size()));
    out.u16(static_cast<uint16_t>(m.patterns.size()));
    out.u16(0);  // flags
    out.u16(tracker_id);
    out.u16(unsigned_samples);
    out.text("SCRM", 4);
    out.u8(m.global_volume);
    out.u8(m.speed);
    out.u8(m.tempo);
    out.u8(stereo | m.mix_volume);
    out.u8(16);  // ultra-click, as ST3.20 writes it
    out.u8(pan_table_present);
    out.zeros(8);
    out.u16(0);  // no special data
    // Channel settings: the index order is the channel order (0-7 left, 8-15 right
    // in the tracker's terms); the pan table gives every used channel its real pan.
    for (size_t ch = 0; ch < 32; ++ch)
        out.u8(ch < m.channel_pan.size() ? static_cast<uint8_t>(ch) : unused_channel);
}

void write_sample_header(Bytes& out, const Sample& s, size_t data_offset) {
    // The data pointer is 24 bits of offset / 16, high byte first and then a little-endian word:
    // offset 0x12340 gives 0x1234, written as 00 34 12. The offset must be a multiple of 16, as
    // the shift drops the rest.
    size_t para = data_offset >> 4;
    bool loop = s.loop_end > s.loop_begin;
    out.u8(1);      // PCM
    out.zeros(12);  // DOS file name
    out.u8(static_cast<uint8_t>(para >> 16));
    out.u16(static_cast<uint16_t>(para & 0xFFFF));
    // Length and loop points count frames, not bytes; the data takes two bytes a frame.
    out.u32(static_cast<uint32_t>(s.frames.size()));
    out.u32(loop ? s.loop_begin : 0);
    out.u32(loop ? s.loop_end : 0);
    out.u8(s.volume);
    out.u8(0);
    out.u8(0);  // not packed
    out.u8(static_cast<uint8_t>(flag_16bit | (loop ? flag_loop : 0)));
    out.u32(s.c2spd);
    out.zeros(4);
    out.u16(1);  // "sample in use", which readers take as the mark of an ST3 file
    out.zeros(2 + 4);
    out.text(s.name, 28);
    out.text("SCRS", 4);
}

// Rounds an offset the way Bytes::align16 pads the output: 97 becomes 112 and 96 stays. The two
// must agree, or the pointers would miss their blocks.
size_t align16(size_t n) { return (n + 15) / 16 * 16; }

}  // namespace

// Returns false with the reason in problem, before bytes is touched; on success bytes is replaced.
bool s3m_write(const Module& m, std::vector<uint8_t>* bytes, std::string* problem) {
    if (!check(m, problem)) return false;
    std::vector<uint8_t> orders = m.orders;
    orders.push_back(order_end);
    // Three orders and the end mark make 4 entries; four orders make 5, so a second mark brings
    // them to 6.
    if (orders.size() % 2) orders.push_back(order_end);  // the tracker keeps it even
    std::vector<std::vector<uint8_t>> packed;
    for (const Pattern& p : m.patterns) packed.push_back(pack(p));

    // Where every parapointed block goes: sample headers, patterns, sample data.
    size_t headers =
        align16(header_bytes + orders.size() + 2 * m.samples.size() + 2 * m.patterns.size() + 32);
    // Sample headers are 80 bytes, a multiple of 16, so they follow each other without padding.
    // One order, sample and pattern give 96 + 2 + 2 + 2 + 32 = 134, so the headers start at 144
    // and the pattern at 224.
    size_t at = headers + sample_header_bytes * m.samples.size();
    std::vector<size_t> pattern_at, data_at;
    // Records the start before moving past the block; the 2 is the length word in front of the
    // packed data.
    for (const auto& p : packed) pattern_at.push_back(at), at = align16(at + 2 + p.size());
    for (const Sample& s : m.samples) data_at.push_back(at), at = align16(at + 2 * s.frames.size());
    // A 16-bit parapointer reaches offsets below 65536 * 16 bytes, which is 1 MiB.
    if (at > max_file_bytes) return fail(problem, "module larger than 1 MiB");

    Bytes out(bytes);
    write_header(out, m, orders.size());
    for (uint8_t o : orders) out.u8(o);
    for (size_t i = 0; i < m.samples.size(); ++i)
        out.u16(static_cast<uint16_t>((headers + sample_header_bytes * i) >> 4));
    for (size_t p : pattern_at) out.u16(static_cast<uint16_t>(p >> 4));
    // Pan 3 becomes 0x23; the 0x08 of an unused channel lacks the valid bit.
    for (size_t ch = 0; ch < 32; ++ch)
        out.u8(ch < m.channel_pan.size() ? pan_valid | m.channel_pan[ch] : 0x08);
    out.align16();
    for (size_t i = 0; i < m.samples.size(); ++i)
        write_sample_header(out, m.samples[i], data_at[i]);
    for (const auto& p : packed) {
        out.u16(static_cast<uint16_t>(p.size() + 2));  // the length counts itself
        for (uint8_t b : p) out.u8(b);
        out.align16();
    }
    for (const Sample& s : m.samples) {
        // Moves signed frames to the unsigned form the header announces: -32768 becomes 0, 0
        // becomes 32768 and 32767 becomes 65535. The sum is done in int, so it cannot overflow.
        for (int16_t v : s.frames) out.u16(static_cast<uint16_t>(v + 32768));
        out.align16();
    }
    return true;
}

}  // namespace s3m
