// gif/gif_decode.h: the GIF decoder on a file already in memory.
//
// The decoder stands on nothing but the standard library: the show's gif_load
// (gifload/gif_load.h) runs these steps on a file read in one go, the picture
// files of the engine's tools (image/) on files of any folder. Decoding from
// memory lets the pixel loop run without file calls, and lets the fuzz target and
// the benchmark drive the decoder without a file system.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// A colour table of 256 entries, red, green, blue, each component as the VGA DAC
// takes it (0-63). The same array as the display's Palette, so the show hands it
// to the DAC as it is.
using GifPalette = std::array<uint8_t, 768>;

// What the decoder takes from the start of the file.
struct GifHeader {
    GifPalette palette;  // colour table, each component >> 2; entries past the table 0
    int32_t width;       // the image descriptor's size
    int32_t height;
    int min_code_size;  // LZW minimum code size as stored
    size_t image_data;  // offset of the first image data sub-block
};

enum GifStatus {
    gif_ok = 0,
    gif_not_gif,        // the first three bytes are not "GIF"
    gif_truncated,      // the file ends before the LZW minimum code size
    gif_bad_code_size,  // minimum code size outside 2..9
    gif_no_memory,      // the decoding tables could not be allocated
};

// Reads the signature, screen descriptor, colour table and image descriptor.
// Only the first three bytes of the signature are compared; the table is read
// whether or not the flags announce one; nothing between the table and the image
// descriptor is skipped. On failure `header` is left as it was.
GifStatus gif_read_header(const uint8_t* data, size_t size, GifHeader* header);

// Decodes the LZW image data of a file whose header `header` describes into
// `dest` (not null), at most `capacity` bytes (the surplus is dropped). Decoding ends at the
// end code, at the end of the sub-blocks (a zero length) or at the end of the
// file, whichever comes first; the pixels decoded until then stay in `dest` and the
// rest of `dest` is not touched. `*pixels` (may be null) receives the count of
// pixels written. Returns gif_ok, gif_bad_code_size or gif_no_memory; on the
// latter two nothing is written.
GifStatus gif_decode_pixels(const GifHeader& header, const uint8_t* data, size_t size,
                            uint8_t* dest, size_t capacity, size_t* pixels);

// gif_load on a file in memory, without the DAC: the colour table goes to
// `palette` (may be null), the size to `width` and `height` (may be null). Same
// results as gif_load: 1, or 0 when the data is not a GIF, ends before the image
// data, has an unusable code size, or memory runs out.
int gif_decode(const uint8_t* data, size_t size, uint8_t* dest, size_t capacity,
               GifPalette* palette, int32_t* width, int32_t* height);
