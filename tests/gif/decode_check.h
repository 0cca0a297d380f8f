// tests/gif/decode_check.h: decoding into a guarded buffer.
#pragma once
#include <cstdint>
#include <vector>

#include "gif/gif_decode.h"

struct Decoded {
    GifStatus header = gif_not_gif;  // result of reading the header
    GifStatus status = gif_not_gif;  // result of decoding the pixels, when the header was read
    std::vector<uint8_t> pixels;     // the pixels written
    bool rest_untouched = true;  // the rest of the buffer and a guard zone past it kept their fill
};

// Decodes `file` into a buffer of `capacity` bytes followed by a guard zone.
Decoded decode(const std::vector<uint8_t>& file, size_t capacity);

// The same file through the step-by-step reference decoder; empty when the
// header cannot be read or the code size is unusable.
std::vector<uint8_t> reference_pixels(const std::vector<uint8_t>& file, size_t capacity);
