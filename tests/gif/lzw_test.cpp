// The LZW decoding rules on hand-made code streams: each case is the codes of a
// stream and the pixels they must give, checked on the decoder and on the
// step-by-step reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/gif/decode_check.h"
#include "tests/gif/gif_files.h"

namespace {

struct CodeCase {
    const char* name;
    int min_code_size;
    std::vector<unsigned> codes;
    std::vector<uint8_t> pixels;
};

std::vector<uint8_t> stream_file(int min_code_size, const std::vector<unsigned>& codes) {
    GifLayout layout;
    layout.screen_flags = 0x81;
    layout.colour_table = test_colours(4);
    layout.width = 64;
    layout.height = 64;
    layout.min_code_size = uint8_t(min_code_size);
    layout.lzw = pack_codes(min_code_size, codes);
    return make_gif(layout);
}

// Code size 2: clear 4, end 5, first free 6; code size 9: clear 512, end 513.
const CodeCase code_cases[] = {
    {"roots", 2, {4, 0, 1, 2, 3, 5}, {0, 1, 2, 3}},
    {"defined_string", 2, {4, 1, 2, 6, 5}, {1, 2, 1, 2}},
    {"code_being_defined", 2, {4, 1, 6, 7, 5}, {1, 1, 1, 1, 1, 1}},
    {"code_being_defined_after_other", 2, {4, 2, 3, 7, 5}, {2, 3, 3, 3}},
    // Before any clear code the decoder acts as if a lone 0 had been decoded:
    // the first entry is 0 followed by the first pixel, the next one 1 then 0.
    {"no_leading_clear", 2, {1, 6, 7, 5}, {1, 0, 1, 1, 0}},
    {"repeated_clears", 2, {4, 4, 4, 2, 5}, {2}},
    {"first_code_after_clear_undefined_is_zero", 2, {4, 7, 1, 5}, {0, 1}},
    // A code past the one being defined decodes as that one and stands for it:
    // entry 7 becomes entry 6 (1 1) followed by 1.
    {"code_past_the_table", 2, {4, 1, 7, 6, 7, 5}, {1, 1, 1, 1, 1, 1, 1, 1}},
    {"code_past_the_table_at_start", 2, {7, 6, 5}, {0, 0, 0, 0}},
    {"clear_restarts_the_table", 2, {4, 1, 2, 4, 3, 6, 5}, {1, 2, 3, 3, 3}},
    // Roots above 255 are written as their low byte.
    {"code_size_9_roots", 9, {512, 300, 300, 514, 513}, {44, 44, 44, 44}},
    {"end_right_after_clear", 2, {4, 5, 1}, {}},
    // 8-bit codes, so that the data ends on a code boundary.
    {"stream_without_end_code", 7, {128, 3, 3}, {3, 3}},
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.name; }

class CodeStreams : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeStreams, GiveTheirPixels) {
    const CodeCase& c = GetParam();
    auto file = stream_file(c.min_code_size, c.codes);
    Decoded d = decode(file, 4096);
    EXPECT_EQ(d.status, gif_ok);
    EXPECT_EQ(d.pixels, c.pixels);
    EXPECT_TRUE(d.rest_untouched);
    EXPECT_EQ(reference_pixels(file, 4096), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(GifLzw, CodeStreams, ::testing::ValuesIn(code_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Codes grow from m + 1 to 12 bits as the table fills; when it is full nothing is
// added until a clear code, which brings back m + 1 bits.
TEST(GifLzwTable, FullTableKeepsItsEntriesUntilClear) {
    std::vector<unsigned> codes = {4};
    std::vector<uint8_t> pixels;
    // After the clear code the first 1 defines nothing; each next 1 defines an
    // entry (1 1), 4090 of them fill codes 6 to 4095.
    for (int i = 0; i < 4091; ++i) codes.push_back(1);
    pixels.assign(4091, 1);
    // With the table full: an entry from before, then a root.
    for (unsigned c : {4095u, 2u}) codes.push_back(c);
    for (uint8_t p : {1, 1, 2}) pixels.push_back(p);
    // The clear code read at 12 bits, then 3-bit codes again, 6 being defined.
    for (unsigned c : {4u, 3u, 6u, 5u}) codes.push_back(c);
    for (uint8_t p : {3, 3, 3}) pixels.push_back(p);

    auto file = stream_file(2, codes);
    Decoded d = decode(file, 8192);
    EXPECT_EQ(d.pixels, pixels);
    EXPECT_EQ(reference_pixels(file, 8192), pixels);
}

// The longest string the table can hold: each code is the one being defined,
// so entry 6 + k is k + 2 pixels long, up to entry 4095.
TEST(GifLzwTable, LongestStrings) {
    std::vector<unsigned> codes = {4, 3};
    for (unsigned c = 6; c < 4096; ++c) codes.push_back(c);
    codes.push_back(4095);
    codes.push_back(5);
    size_t total = 1 + 4091;  // 3, strings of 2 .. 4091 pixels, then 4095 once more
    for (size_t k = 2; k <= 4091; ++k) total += k;

    auto file = stream_file(2, codes);
    Decoded d = decode(file, total + 10);
    ASSERT_EQ(d.pixels.size(), total);
    EXPECT_TRUE(std::all_of(d.pixels.begin(), d.pixels.end(), [](uint8_t p) { return p == 3; }));
    EXPECT_EQ(reference_pixels(file, total + 10), d.pixels);
}

// Random code streams, valid or not, decode to the reference's pixels.
TEST(GifLzwRandomStreams, MatchTheReference) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        const int m = 2 + int(next() % 8);
        const unsigned clear = 1u << m;
        std::vector<unsigned> codes;
        unsigned defined = clear + 2;
        const int count = 1 + int(next() % 3000);
        for (int i = 0; i < count; ++i) {
            unsigned r = next() % 100;
            unsigned code = r < 2    ? clear
                            : r < 70 ? next() % clear
                            : r < 95 ? clear + 2 + next() % (defined - clear - 1)
                                     : next() % 4096;
            codes.push_back(code);
            defined = code == clear ? clear + 2 : std::min(defined + 1, 4096u);
        }
        // pack_codes sizes the codes as the decoder reads them; codes too wide for
        // their slot are cut, which makes more damaged streams.
        auto file = stream_file(m, codes);
        const size_t capacity = next() % 2 ? 100000 : next() % 5000;
        Decoded d = decode(file, capacity);
        ASSERT_TRUE(d.rest_untouched) << "round " << round;
        ASSERT_EQ(d.pixels, reference_pixels(file, capacity)) << "round " << round;
    }
}

}  // namespace
