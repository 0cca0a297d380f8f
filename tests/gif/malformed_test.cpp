// Damaged and odd files: what the decoder returns and which pixels it keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/gif/decode_check.h"
#include "tests/gif/gif_files.h"
#include "tools/gifenc/gif_encode.h"

namespace {

constexpr int side = 40;
constexpr size_t picture_size = side * side;

// 40 x 40 noise of 16 colours: about 1000 bytes of LZW data, four sub-blocks.
struct Sample {
    std::vector<uint8_t> pixels = noise_picture(side, side, 16, 7);
    std::vector<uint8_t> colours = test_colours(256);
    std::vector<uint8_t> file = gif_encode(side, side, pixels.data(), colours.data(), 16);
    size_t data_at = 13 + 3 * 16 + 11;  // the first sub-block length
};

const Sample& sample() {
    static const Sample s;
    return s;
}

std::vector<uint8_t> cut(size_t length) {
    auto file = sample().file;
    file.resize(length);
    return file;
}

struct Outcome {
    int result;
    int32_t width = -1, height = -1;
    GifPalette palette;
};

// gif_decode with every output filled beforehand, to see what it changes.
Outcome run(const std::vector<uint8_t>& file, std::vector<uint8_t>* pixels = nullptr) {
    Outcome o;
    o.palette.fill(7);
    std::vector<uint8_t> scratch(picture_size, 0xA5);
    if (!pixels) pixels = &scratch;
    o.result = gif_decode(file.data(), file.size(), pixels->data(), pixels->size(), &o.palette,
                          &o.width, &o.height);
    return o;
}

bool is_prefix_of_sample(const std::vector<uint8_t>& pixels) {
    const auto& full = sample().pixels;
    return pixels.size() <= full.size() && std::equal(pixels.begin(), pixels.end(), full.begin());
}

struct RejectedCase {
    const char* name;
    std::vector<uint8_t> file;
};

std::vector<RejectedCase> rejected_headers() {
    const size_t table_end = 13 + 3 * 16;
    return {
        {"empty", {}},
        {"two_bytes", {'G', 'I'}},
        {"lower_case_signature",
         [] {
             auto f = sample().file;
             f[0] = 'g';
             return f;
         }()},
        {"other_signature",
         [] {
             auto f = sample().file;
             f[2] = 'B';
             return f;
         }()},
        {"signature_only", cut(3)},
        {"in_screen_descriptor", cut(11)},
        {"in_colour_table", cut(table_end - 1)},
        {"in_image_descriptor", cut(table_end + 6)},
        {"before_code_size", cut(table_end + 10)},
    };
}

// A file that ends before its image data is not a picture: nothing is changed.
TEST(GifRejectedHeaders, ChangeNothing) {
    for (const auto& c : rejected_headers()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(picture_size, 0xA5);
        Outcome o = run(c.file, &pixels);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.width, -1);
        EXPECT_EQ(o.height, -1);
        EXPECT_TRUE(
            std::all_of(o.palette.begin(), o.palette.end(), [](uint8_t v) { return v == 7; }));
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v == 0xA5; }));
    }
}

TEST(GifSignature, OnlyTheFirstThreeBytesCount) {
    for (const char* version : {"89a", "87a", "xyz", "\0\0\0"}) {
        auto file = sample().file;
        std::copy(version, version + 3, file.begin() + 3);
        std::vector<uint8_t> pixels(picture_size);
        EXPECT_EQ(run(file, &pixels).result, 1);
        EXPECT_EQ(pixels, sample().pixels);
    }
}

// Unusable code sizes fail the call after the colour table and the size are
// already delivered; the pixels are not touched.
TEST(GifCodeSize, OutsideTwoToNineIsRejectedAfterThePalette) {
    for (int m : {0, 1, 10, 12, 255}) {
        SCOPED_TRACE(m);
        auto file = sample().file;
        file[sample().data_at - 1] = uint8_t(m);
        std::vector<uint8_t> pixels(picture_size, 0xA5);
        Outcome o = run(file, &pixels);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.width, side);
        EXPECT_EQ(o.height, side);
        EXPECT_EQ(o.palette[3 * 5], 5 * 4 >> 2);
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t v) { return v == 0xA5; }));
        EXPECT_EQ(gif_decode(file.data(), file.size(), nullptr, 0, nullptr, nullptr, nullptr), 1)
            << "without a destination the call ends after the size";
    }
}

// Data that ends early (end of file, a zero length, a length past the end)
// stops the decoding: the call succeeds and the pixels decoded until then stay,
// the rest of the buffer is as it was.
TEST(GifTruncatedData, KeepsThePixelsDecodedSoFar) {
    const auto& s = sample();
    const size_t data_end = s.file.size() - 2;  // before the zero length and the trailer
    size_t last_count = 0;
    for (size_t length = s.data_at; length <= data_end; length += 37) {
        SCOPED_TRACE(length);
        auto file = cut(length);
        Decoded d = decode(file, picture_size);
        EXPECT_EQ(d.status, gif_ok);
        EXPECT_TRUE(d.rest_untouched);
        EXPECT_TRUE(is_prefix_of_sample(d.pixels));
        EXPECT_GE(d.pixels.size(), last_count);
        EXPECT_EQ(d.pixels, reference_pixels(file, picture_size));
        EXPECT_EQ(run(file).result, 1);
        last_count = d.pixels.size();
    }
    EXPECT_GT(last_count, picture_size / 2);
    EXPECT_EQ(decode(cut(s.data_at), picture_size).pixels.size(), 0u);
    EXPECT_EQ(decode(cut(s.data_at + 1), picture_size).pixels.size(), 0u);
}

TEST(GifTruncatedData, ZeroLengthSubBlockEndsTheData) {
    const auto& s = sample();
    auto file = s.file;
    const size_t second_block = s.data_at + 1 + 255;
    ASSERT_EQ(file[second_block], 255);
    file[second_block] = 0;
    Decoded d = decode(file, picture_size);
    EXPECT_TRUE(d.rest_untouched);
    EXPECT_TRUE(is_prefix_of_sample(d.pixels));
    // 255 bytes hold 170 codes of up to 12 bits, each at least one pixel; the rest
    // of the data is not read.
    EXPECT_GE(d.pixels.size(), 170u);
    EXPECT_LT(d.pixels.size(), picture_size);
    EXPECT_EQ(d.pixels, reference_pixels(file, picture_size));
}

TEST(GifTruncatedData, SubBlockLengthPastTheEnd) {
    const auto& s = sample();
    auto file = cut(s.data_at + 1 + 100);  // the first block announces 255 bytes, 100 are there
    Decoded d = decode(file, picture_size);
    EXPECT_TRUE(d.rest_untouched);
    EXPECT_TRUE(is_prefix_of_sample(d.pixels));
    EXPECT_GE(d.pixels.size(), 66u);
    EXPECT_EQ(d.pixels, reference_pixels(file, picture_size));
}

// The decoder writes at most `capacity` pixels, whatever the sizes say.
TEST(GifCapacity, SurplusIsDropped) {
    const auto& s = sample();
    for (size_t capacity : {size_t(0), size_t(1), size_t(255), picture_size - 1}) {
        SCOPED_TRACE(capacity);
        Decoded d = decode(s.file, capacity);
        EXPECT_TRUE(d.rest_untouched);
        EXPECT_EQ(d.pixels,
                  std::vector<uint8_t>(s.pixels.begin(), s.pixels.begin() + long(capacity)));
    }
}

TEST(GifCapacity, HugeSizeInTheHeader) {
    auto file = sample().file;
    for (size_t at : {size_t(6), size_t(8), sample().data_at - 6, sample().data_at - 4}) {
        file[at] = 0xFF;
        file[at + 1] = 0xFF;
    }
    std::vector<uint8_t> pixels(300, 0xA5);
    Outcome o = run(file, &pixels);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.width, 65535);
    EXPECT_EQ(o.height, 65535);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), sample().pixels.begin()));
}

// A stream with more pixels than width x height: the buffer takes them up to its
// capacity, row after row as the file has them.
TEST(GifCapacity, MorePixelsThanTheSizeSays) {
    auto file = sample().file;
    file[sample().data_at - 6] = 4;  // width 4
    file[sample().data_at - 4] = 4;  // height 4
    Decoded d = decode(file, picture_size);
    EXPECT_EQ(d.pixels, sample().pixels);
    EXPECT_TRUE(decode(file, 16).rest_untouched);
}

// The layout is read as it comes: the flags byte does not stop the table from
// being read, interlaced rows keep their stored order, and an extension block
// before the image is read as if it were the image descriptor.
TEST(GifLayout, TableIsReadWithoutTheGlobalTableFlag) {
    auto file = sample().file;
    file[10] &= 0x7F;
    std::vector<uint8_t> pixels(picture_size);
    Outcome o = run(file, &pixels);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(pixels, sample().pixels);
    EXPECT_EQ(o.palette[3 * 15 + 2], (15 * 4 + 2) >> 2);
    EXPECT_EQ(o.palette[3 * 16], 0) << "entries past the table are 0";
}

TEST(GifLayout, InterlacedRowsStayInFileOrder) {
    auto file = sample().file;
    file[sample().data_at - 2] = 0x40;
    std::vector<uint8_t> pixels(picture_size);
    EXPECT_EQ(run(file, &pixels).result, 1);
    EXPECT_EQ(pixels, sample().pixels);
}

TEST(GifLayout, ExtensionBeforeTheImageIsNotSkipped) {
    auto file = sample().file;
    // A graphic control extension: 21 F9 04, four bytes, 00.
    const std::vector<uint8_t> extension = {0x21, 0xF9, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00};
    file.insert(file.begin() + 13 + 3 * 16, extension.begin(), extension.end());
    Outcome o = run(file);
    // Five bytes ignored (21 F9 04 00 00), width 00 00, height 00 2C, flags from
    // the real descriptor's left position (00), code size from its high byte (00).
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.width, 0);
    EXPECT_EQ(o.height, 0x2C00);
}

}  // namespace
