// The encoder's file layout: the plain layout the show's decoder reads, with the
// colour table and code size that the table size calls for.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/gif/decode_check.h"
#include "tests/gif/gif_files.h"
#include "tools/gifenc/gif_encode.h"

namespace {

struct TableCase {
    int colours;
    int entries;        // written to the colour table
    int min_code_size;  // LZW minimum code size
};

const TableCase table_cases[] = {
    {2, 2, 2}, {3, 4, 2}, {4, 4, 2}, {5, 8, 3}, {16, 16, 4}, {100, 128, 7}, {256, 256, 8},
};

TEST(GifEncoderLayout, PlainLayoutForEveryTableSize) {
    const auto colours = test_colours(256, 5);
    for (const TableCase& c : table_cases) {
        SCOPED_TRACE(c.colours);
        const auto pixels = noise_picture(600, 3, c.colours, 11);  // over 255 bytes of data
        const auto file = gif_encode(600, 3, pixels.data(), colours.data(), c.colours);
        ASSERT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 6),
                  (std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a'}));
        EXPECT_EQ(file[10] & 0x80, 0x80) << "global colour table";
        EXPECT_EQ(2 << (file[10] & 7), c.entries);
        const size_t table_end = 13 + 3 * size_t(c.entries);
        EXPECT_TRUE(std::equal(file.begin() + 13, file.begin() + long(table_end), colours.begin()));
        EXPECT_EQ(file[table_end], 0x2C) << "the image descriptor right after the table";
        EXPECT_EQ(file[table_end + 9], 0) << "no local table, not interlaced";
        EXPECT_EQ(file[table_end + 10], c.min_code_size);
        // Sub-blocks of 255 bytes but the last, the zero length, the trailer.
        size_t at = table_end + 11;
        while (file.at(at) == 255) at += 256;
        at += 1 + file.at(at);
        EXPECT_EQ(file.at(at), 0);
        EXPECT_EQ(at + 2, file.size());
        EXPECT_EQ(file.back(), 0x3B);
        EXPECT_EQ(decode(file, pixels.size()).pixels, pixels);
    }
}

// Pixels are taken modulo the root count, so that none becomes a clear or end
// code: with 2 colours the roots are 0-3.
TEST(GifEncoderLayout, PixelsBeyondTheRootsWrapAround) {
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 255};
    const auto colours = test_colours(256);
    const auto file = gif_encode(9, 1, pixels.data(), colours.data(), 2);
    EXPECT_EQ(decode(file, 9).pixels, (std::vector<uint8_t>{0, 1, 2, 3, 0, 1, 2, 3, 3}));
}

TEST(GifEncoderLayout, EmptyPicture) {
    const auto colours = test_colours(256);
    const auto file = gif_encode(0, 0, nullptr, colours.data(), 4);
    Decoded d = decode(file, 16);
    EXPECT_EQ(d.status, gif_ok);
    EXPECT_TRUE(d.pixels.empty());
}

}  // namespace
