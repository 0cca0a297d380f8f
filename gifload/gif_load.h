// gifload/gif_load.h: the show's pictures: a GIF file of the data directory
// decoded into a buffer, its colour table to the DAC.
#pragma once
#include <cstddef>
#include <cstdint>
#include "display/display.h"  // Palette
#include "gif/gif_decode.h"   // the decoder these loads run on

// What the loads did, counted so that a slower machine's time for them can be
// priced: bytes of the files read and pixels decoded. The counts only grow;
// whoever prices them takes a copy and clears them.
struct GifWork {
    int64_t bytes = 0;
    int64_t pixels = 0;
};
extern GifWork gif_work;

// Palette of the last picture whose colour table was read (components 0-63);
// survives failed loads.
extern Palette gif_palette;

// Decodes the picture `name` (a DOS-style name, see platform/files.h) into `dest`,
// row after row, at most `capacity` bytes; pixels beyond that are dropped. With
// `set_palette` the colour table goes to the DAC before any pixel is decoded.
// `dest` may be null: the call then stops after the image size. `width` and
// `height` may be null. Returns 1 on success, 0 when the file is missing, not a
// GIF, ends before its image data, has an unusable code size (the palette and
// size are then already delivered) or memory runs out. Image data that ends
// early (end of file or of the sub-blocks) still counts as loaded: the pixels
// decoded until then are kept and the rest of `dest` is left as it was.
int gif_load(const char* name, uint8_t* dest, size_t capacity, int set_palette, int32_t* width,
             int32_t* height);
