// bench/gif/pictures.h: deterministic pictures for the decoding benchmark.
#pragma once
#include <cstdint>
#include <vector>

struct BenchPicture {
    int width, height;
    std::vector<uint8_t> pixels;   // palette indices
    std::vector<uint8_t> palette;  // 768 bytes, 8-bit components
};

// A smooth scene of soft shapes and shading, reduced to a 256-colour cube with
// Floyd-Steinberg error diffusion: noisy in every pixel, as dithered photographs
// are, and as poorly compressible for LZW.
BenchPicture dithered_photo(int width, int height);

// Gradients, filled shapes, frames and rows of glyph-like marks: what the show's
// own pictures are made of.
BenchPicture drawn_art(int width, int height);
