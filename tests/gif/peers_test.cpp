// The decoder against giflib: the same pixels and colour table (>> 2) for every
// plain picture our encoder makes and for the plain files of the shared corpus.
// Every other corpus file is decoded or rejected without a write out of bounds,
// with the same pixels as the step-by-step reference.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gif/decode_check.h"
#include "tests/gif/gif_files.h"
#include "tests/support/files.h"
#include "tools/gifenc/gif_encode.h"

namespace {

namespace fs = std::filesystem;

// `ok` stays false when giflib cannot open the file, fails while reading it, or finds no image,
// and the other members then keep their defaults. `colours` is also empty for a picture without a
// global table.
struct GiflibPicture {
    bool ok = false;
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> colours;  // 8-bit r, g, b of the global table
};

// `at` is the next byte to hand out and never passes the size of `bytes`, so the subtraction in
// read_memory cannot wrap.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

// giflib's read callback. Near the end it returns fewer bytes than asked for, and 0 once the input
// is used up, which giflib takes as a failed read.
int read_memory(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<MemoryInput*>(gif->UserData);
    size_t count = std::min(size_t(n), in->bytes->size() - in->at);
    std::memcpy(out, in->bytes->data() + in->at, count);
    in->at += count;
    return int(count);
}

// Keeps the first image only, but DGifSlurp reads the whole file, so an error in a later image
// also leaves `ok` false.
GiflibPicture giflib_decode(const std::vector<uint8_t>& file) {
    GiflibPicture picture;
    MemoryInput in{&file, 0};
    int error = 0;
    // giflib keeps the pointer to `in` as UserData, so `in` has to live until DGifCloseFile.
    GifFileType* gif = DGifOpen(&in, read_memory, &error);
    if (!gif) return picture;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& image = gif->SavedImages[0];
        picture.ok = true;
        picture.width = image.ImageDesc.Width;
        picture.height = image.ImageDesc.Height;
        // Copied because DGifCloseFile frees the raster along with the rest of `gif`.
        picture.pixels.assign(image.RasterBits,
                              image.RasterBits + size_t(picture.width) * size_t(picture.height));
        if (gif->SColorMap)
            for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
                const GifColorType& c = gif->SColorMap->Colors[i];
                picture.colours.insert(picture.colours.end(), {c.Red, c.Green, c.Blue});
            }
    }
    DGifCloseFile(gif, &error);
    return picture;
}

// The ASSERTs here leave only this helper; the calling test carries on, in the corpus loop with
// the next file.
void expect_same_as_giflib(const std::vector<uint8_t>& file, const GiflibPicture& peer) {
    const size_t count = size_t(peer.width) * size_t(peer.height);
    // One guard byte more than the capacity passed to gif_decode: it must still be 0xA5
    // afterwards, and is popped so that both vectors have the same length.
    std::vector<uint8_t> pixels(count + 1, 0xA5);
    GifPalette palette;
    int32_t width = -1, height = -1;
    ASSERT_EQ(gif_decode(file.data(), file.size(), pixels.data(), count, &palette, &width, &height),
              1);
    EXPECT_EQ(width, peer.width);
    EXPECT_EQ(height, peer.height);
    EXPECT_EQ(pixels.back(), 0xA5);
    pixels.pop_back();
    EXPECT_TRUE(pixels == peer.pixels);
    for (size_t i = 0; i < 768; ++i) {
        // The palette holds 6-bit values, so 255 becomes 63. Entries past the table must be 0:
        // with 16 colours the table has 48 bytes, and bytes 48 to 767 are expected to be 0.
        const int expected = i < peer.colours.size() ? peer.colours[i] >> 2 : 0;
        ASSERT_EQ(palette[i], expected) << "palette byte " << i;
    }
}

enum class Pattern { noise, drawn, flat, stripes };

struct EncodedCase {
    const char* name;
    int width, height, colours;
    Pattern pattern;
};

// The seed leaves out the height, so screen_noise and credits_noise share 320 * 7 + 256 = 2496.
// Flat pictures use the highest index, 255 for 256 colours.
std::vector<uint8_t> picture(const EncodedCase& c) {
    switch (c.pattern) {
        case Pattern::noise:
            return noise_picture(c.width, c.height, c.colours, uint32_t(c.width * 7 + c.colours));
        case Pattern::drawn:
            return drawn_picture(c.width, c.height, c.colours);
        case Pattern::flat:
            return std::vector<uint8_t>(size_t(c.width) * size_t(c.height), uint8_t(c.colours - 1));
        case Pattern::stripes:
            break;
    }
    std::vector<uint8_t> pixels(size_t(c.width) * size_t(c.height));
    // Runs of three equal pixels that carry on across row ends: at width 64 with 4 colours, pixels
    // 63 to 65 all have colour 21 % 4 = 1, so the second row starts inside a run.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 3) % size_t(c.colours));
    return pixels;
}

// Noise of 256 colours fills the 4096-entry table every few hundred pixels, so
// its stream has clear codes arriving with the table full, and codes of 9 to 12
// bits; flat pictures make the longest strings.
const EncodedCase encoded_cases[] = {
    {"one_pixel", 1, 1, 256, Pattern::noise},
    {"one_pixel_two_colours", 1, 1, 2, Pattern::flat},
    {"two_colours_drawn", 320, 200, 2, Pattern::drawn},
    {"two_colours_noise", 97, 31, 2, Pattern::noise},
    {"four_colours_stripes", 64, 64, 4, Pattern::stripes},
    {"sixteen_colours_noise", 320, 200, 16, Pattern::noise},
    {"screen_drawn", 320, 200, 256, Pattern::drawn},
    {"screen_noise", 320, 200, 256, Pattern::noise},
    {"texture_noise", 256, 256, 256, Pattern::noise},
    {"texture_flat", 256, 256, 256, Pattern::flat},
    {"credits_drawn", 320, 1300, 256, Pattern::drawn},
    {"credits_noise", 320, 1300, 256, Pattern::noise},
    {"one_row", 1000, 1, 128, Pattern::stripes},
    {"one_column", 1, 1000, 32, Pattern::noise},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EncodedCase; without it a failing case is printed as raw bytes.
void PrintTo(const EncodedCase& c, std::ostream* out) { *out << c.name; }

class EncodedPictures : public ::testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedPictures, DecodeLikeGiflib) {
    const EncodedCase& c = GetParam();
    const auto pixels = picture(c);
    const auto colours = test_colours(256, 3);
    const auto file = gif_encode(c.width, c.height, pixels.data(), colours.data(), c.colours);
    const GiflibPicture peer = giflib_decode(file);
    ASSERT_TRUE(peer.ok);
    // Checks the encoder on its own: a mismatch here means the file does not hold the source
    // picture, whatever our decoder makes of it.
    EXPECT_TRUE(peer.pixels == pixels);
    expect_same_as_giflib(file, peer);
}

// The case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(GifEncoder, EncodedPictures, ::testing::ValuesIn(encoded_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the shared corpus ---

#ifdef KELPO_SHARED_CORPUS

const fs::path corpus_gif = fs::path(KELPO_SHARED_CORPUS) / "gif";

// INDEX.tsv rows by file name, each column by its heading.
std::map<std::string, std::map<std::string, std::string>> read_index() {
    std::ifstream in(corpus_gif / "INDEX.tsv");
    std::map<std::string, std::map<std::string, std::string>> rows;
    std::string line;
    std::vector<std::string> headings;
    // getline yields no field after a final tab, so a row whose last column is empty lacks that
    // key.
    auto split = [](const std::string& text) {
        std::vector<std::string> fields;
        std::stringstream s(text);
        for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
        return fields;
    };
    if (std::getline(in, line)) headings = split(line);
    while (std::getline(in, line)) {
        auto fields = split(line);
        // A blank line has no first field, and `at(0)` throws on it.
        auto& row = rows[fields.at(0)];
        for (size_t i = 0; i < fields.size() && i < headings.size(); ++i)
            row[headings[i]] = fields[i];
    }
    return rows;
}

// The build found the corpus: its files missing now is a fault, not a skip.
#define REQUIRE_CORPUS() \
    ASSERT_TRUE(fs::exists(corpus_gif / "INDEX.tsv")) << "no shared corpus at " << corpus_gif

// Splits the index between the two corpus tests below, so each row is checked by exactly one of
// them. `at` throws if a column is absent, instead of quietly counting the file as not plain.
bool is_plain_for_giflib(const std::map<std::string, std::string>& row) {
    return row.at("plain") == "yes" && row.at("giflib_5.2.1") == "ok";
}

TEST(GifCorpusPlainFiles, DecodeLikeGiflib) {
    REQUIRE_CORPUS();
    int compared = 0;
    for (const auto& [name, row] : read_index()) {
        if (!is_plain_for_giflib(row)) continue;
        SCOPED_TRACE(name);
        const auto file = read_bytes(corpus_gif / "real" / name);
        const GiflibPicture peer = giflib_decode(file);
        ASSERT_TRUE(peer.ok);
        expect_same_as_giflib(file, peer);
        ++compared;
    }
    // Without a minimum, an index with no matching rows would pass with nothing compared.
    EXPECT_GT(compared, 20);
}

// Any file: the decoder keeps within its buffer, writes only what the reference
// writes, and says 1 exactly when the header is whole and the code size usable.
void expect_clean_decode(const std::vector<uint8_t>& file) {
    GifHeader header;
    const bool readable = gif_read_header(file.data(), file.size(), &header) == gif_ok;
    // A header may claim 65535 x 65535 pixels, about 4 GB, so the buffer is capped at 1048576. An
    // unreadable header gets capacity 0.
    const size_t capacity =
        readable ? std::min<size_t>(size_t(header.width) * size_t(header.height), 1 << 20) : 0;
    Decoded d = decode(file, capacity);
    EXPECT_TRUE(d.rest_untouched);
    EXPECT_EQ(d.pixels, reference_pixels(file, capacity));
    // The extra byte keeps `data()` non-null at capacity 0. With a null destination gif_decode
    // returns 1 before it looks at the code size, and the check below would fail for unusable
    // ones.
    std::vector<uint8_t> pixels(capacity + 1);
    const int result =
        gif_decode(file.data(), file.size(), pixels.data(), capacity, nullptr, nullptr, nullptr);
    // `readable` comes first because `header` is only meaningful after a successful read. The bool
    // compares as 1 or 0 with the result.
    EXPECT_EQ(result, readable && header.min_code_size >= 2 && header.min_code_size <= 9);
}

TEST(GifCorpusOtherFiles, DecodeOrRejectCleanly) {
    REQUIRE_CORPUS();
    int checked = 0;
    for (const auto& [name, row] : read_index()) {
        if (is_plain_for_giflib(row)) continue;
        SCOPED_TRACE(name);
        expect_clean_decode(read_bytes(corpus_gif / "real" / name));
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

TEST(GifCorpusFuzzSeeds, DecodeOrRejectCleanly) {
    REQUIRE_CORPUS();
    int checked = 0;
    // The seeds are taken from the directory itself, not from the index, and in no fixed order, so
    // the trace names the file.
    for (const auto& entry : fs::directory_iterator(corpus_gif / "fuzz-seeds")) {
        SCOPED_TRACE(entry.path().filename().string());
        expect_clean_decode(read_bytes(entry.path()));
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

#endif  // KELPO_SHARED_CORPUS

}  // namespace
