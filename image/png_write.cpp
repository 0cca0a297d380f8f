// PNG files of indexed and RGBA pictures through libpng, into memory.
#include "image/png_write.h"

#include <png.h>

#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace image {

namespace {

// libpng reports errors by a longjmp from its error function; these keep it
// from printing to standard error, since our callers word their own messages.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void append(png_structp png, png_bytep data, png_size_t size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    try {
        bytes->insert(bytes->end(), data, data + size);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void no_flush(png_structp) {}

int filter_flags(PngFilter filter) {
    switch (filter) {
        case PngFilter::none:
            return PNG_FILTER_NONE;
        case PngFilter::sub:
            return PNG_FILTER_SUB;
        case PngFilter::up:
            return PNG_FILTER_UP;
        case PngFilter::average:
            return PNG_FILTER_AVG;
        case PngFilter::paeth:
            return PNG_FILTER_PAETH;
        case PngFilter::adaptive:
            break;
    }
    return PNG_ALL_FILTERS;
}

// What one PNG holds: the rows and how to read them.
struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    int colour_type = PNG_COLOR_TYPE_PALETTE;
    const uint8_t* rows = nullptr;  // height rows of `stride` bytes
    size_t stride = 0;
    bool strip_alpha = false;  // rows of 4 bytes a pixel written as RGB
    const png_color* palette = nullptr;
    int palette_size = 0;
    const uint8_t* alpha = nullptr;  // tRNS: alpha of the first `alpha_size` entries
    int alpha_size = 0;
};

// Nothing of this frame is used after libpng's longjmp back to the setjmp, so
// nothing in it can be clobbered by the jump.
bool write_layout(png_structp png, png_infop info, const Layout& layout, const PngOptions& options,
                  std::vector<uint8_t>* bytes) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, bytes, append, no_flush);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), 8,
                 layout.colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (layout.palette) png_set_PLTE(png, info, layout.palette, layout.palette_size);
    if (layout.alpha) png_set_tRNS(png, info, layout.alpha, layout.alpha_size, nullptr);
    if (options.across && options.down && options.across != options.down)
        png_set_pHYs(png, info, options.across, options.down, PNG_RESOLUTION_UNKNOWN);
    png_set_compression_level(png, options.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filter_flags(options.filter));
    png_write_info(png, info);
    // Set after the header: libpng then drops the fourth byte of every pixel.
    if (layout.strip_alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < layout.height; ++y)
        png_write_row(png, const_cast<png_bytep>(layout.rows + layout.stride * size_t(y)));
    png_write_end(png, nullptr);
    return true;
}

bool write(const Layout& layout, const PngOptions& options, std::vector<uint8_t>* png) {
    png->clear();
    png_structp writer =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    const bool ok = writer && info && write_layout(writer, info, layout, options, png);
    png_destroy_write_struct(&writer, &info);
    if (!ok) png->clear();
    return ok;
}

// A picture's size that PNG and our size_t arithmetic can hold.
bool usable_size(int32_t width, int32_t height) {
    return width > 0 && height > 0 && width <= std::numeric_limits<int32_t>::max() / 4;
}

// The colours of an RGBA picture as a palette and an index per pixel, when there
// are 256 or fewer. A table of the colours seen so far, open addressing on the
// packed RGBA value; most pixels repeat their left neighbour, which is checked
// first.
class Indexer {
public:
    // `pixels` of `channels` bytes each (3 or 4); the colours are held as four
    // bytes, an RGB one with alpha 255.
    bool index(const uint8_t* pixels, size_t count, int channels, std::vector<uint8_t>* indices) {
        slots_.fill(empty_);
        indices->resize(count);
        uint32_t last = 0;
        int last_index = -1;
        uint8_t bytes[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < count; ++i) {
            std::memcpy(bytes, pixels + i * size_t(channels), size_t(channels));
            uint32_t colour;
            std::memcpy(&colour, bytes, 4);
            if (colour != last || last_index < 0) {
                last_index = find(colour);
                if (last_index < 0) return false;
                last = colour;
            }
            (*indices)[i] = uint8_t(last_index);
        }
        return true;
    }

    int size() const { return size_; }
    const uint32_t* colours() const { return colours_.data(); }

private:
    // The colour's index, added when new; -1 past 256 colours.
    int find(uint32_t colour) {
        uint32_t slot = (colour * 0x9e3779b1u) >> (32 - slot_bits_);
        while (true) {
            const uint32_t held = slots_[slot];
            if (held == empty_) break;
            if (colours_[held] == colour) return int(held);
            slot = (slot + 1) & (slot_count_ - 1);
        }
        if (size_ == 256) return -1;
        colours_[size_] = colour;
        slots_[slot] = uint32_t(size_);
        return size_++;
    }

    static constexpr int slot_bits_ = 10;  // four slots a colour: short probes
    static constexpr uint32_t slot_count_ = 1u << slot_bits_;
    static constexpr uint32_t empty_ = ~0u;
    std::array<uint32_t, slot_count_> slots_{};
    std::array<uint32_t, 256> colours_{};
    int size_ = 0;
};

}  // namespace

bool encode_png(const IndexedView& picture, std::vector<uint8_t>* png, const PngOptions& options) {
    png->clear();
    if (!usable_size(picture.width, picture.height) || !picture.pixels || !picture.colours)
        return false;
    std::array<png_color, 256> palette;
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {picture.colours[3 * i], picture.colours[3 * i + 1],
                      picture.colours[3 * i + 2]};
    Layout layout;
    layout.width = picture.width;
    layout.height = picture.height;
    layout.rows = picture.pixels;
    layout.stride = size_t(picture.width);
    layout.palette = palette.data();
    layout.palette_size = int(palette.size());
    return write(layout, options, png);
}

namespace {

// A true-colour picture of `channels` bytes a pixel (3, or 4 with alpha), as
// the smallest PNG type that holds it.
bool encode_true_colour(int32_t width, int32_t height, const uint8_t* pixels, int channels,
                        std::vector<uint8_t>* png, const PngOptions& options) {
    const size_t count = size_t(width) * size_t(height);
    Layout layout;
    layout.width = width;
    layout.height = height;
    std::vector<uint8_t> indices;
    std::array<png_color, 256> palette;
    std::array<uint8_t, 256> alpha;
    try {
        Indexer indexer;
        if (indexer.index(pixels, count, channels, &indices)) {
            bool opaque = true;
            for (int i = 0; i < indexer.size(); ++i) {
                uint8_t rgba[4];
                std::memcpy(rgba, &indexer.colours()[i], 4);
                palette[size_t(i)] = {rgba[0], rgba[1], rgba[2]};
                alpha[size_t(i)] = rgba[3];
                opaque = opaque && rgba[3] == 255;
            }
            layout.rows = indices.data();
            layout.stride = size_t(width);
            layout.palette = palette.data();
            layout.palette_size = indexer.size();
            if (!opaque) {
                layout.alpha = alpha.data();
                layout.alpha_size = indexer.size();
            }
        } else if (channels == 3) {
            layout.colour_type = PNG_COLOR_TYPE_RGB;
            layout.rows = pixels;
            layout.stride = size_t(width) * 3;
        } else {
            bool opaque = true;
            for (size_t i = 0; i < count && opaque; ++i) opaque = pixels[i * 4 + 3] == 255;
            layout.colour_type = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA;
            layout.strip_alpha = opaque;
            layout.rows = pixels;
            layout.stride = size_t(width) * 4;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return write(layout, options, png);
}

}  // namespace

bool encode_png(const Rgba& picture, std::vector<uint8_t>* png, const PngOptions& options) {
    png->clear();
    if (!usable_size(picture.width, picture.height)) return false;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (picture.pixels.size() < count * 4) return false;
    return encode_true_colour(picture.width, picture.height, picture.pixels.data(), 4, png,
                              options);
}

bool encode_png(const RgbView& picture, std::vector<uint8_t>* png, const PngOptions& options) {
    png->clear();
    if (!usable_size(picture.width, picture.height) || !picture.pixels) return false;
    return encode_true_colour(picture.width, picture.height, picture.pixels, 3, png, options);
}

}  // namespace image
