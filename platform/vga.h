// platform/vga.h: what the show expects of the PC's display adapter.
//
// The stand-in shows what video memory and the palette DAC hold at each display
// refresh (70.086 Hz, the rate of mode 13h). A palette change takes effect for the
// whole picture at the next refresh.
#pragma once
#include <cstdint>

namespace vga {

constexpr int width = 320;
constexpr int height = 200;
constexpr int video_bytes = width * height;
constexpr double refresh_hz = 70.086;

void set_mode(int mode);  // 0x13: 320 x 200, 256 colours (memory cleared); 0x03: text
int mode();

// The frame mode 13h shows: 320 x 200 for the show, always. A program other
// than the show may give the display a frame of another size through
// platform::init, as a linear mode of its own; video memory and the frames it
// copies then have that size. Back to 320 x 200 at reset.
int frame_width();
int frame_height();
void set_frame_size(int width, int height);

// frame_width() * frame_height() bytes (64000 for the show), row-major, top row
// first.
uint8_t* video_memory();

// Copies a whole frame (320 x 200 for the show) into video memory. This is how every full-frame
// copy of the show reaches the screen: it counts as one frame shown ("show" in the
// trace) and, unless pacing is off, waits for the next refresh when the previous
// frame has not been displayed yet, so no frame goes unseen.
void show_frame(const uint8_t* frame);

// A program other than the show may show true-colour frames instead:
// frame_width() * frame_height() pixels of red, green, blue bytes, row-major.
// Counted and paced as show_frame is. From then on the display shows the last
// of them instead of video memory through the DAC, until set_mode or reset.
void show_true_colour_frame(const uint8_t* rgb);
// The last true-colour frame while the display shows one, else null.
const uint8_t* true_colour_memory();

// The palette DAC: 256 entries of 6-bit red, green and blue, written and read by
// index, as through ports 0x3C8/0x3C7 and 0x3C9. Values are masked to 6 bits.
void dac_write(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void dac_read(uint8_t index, uint8_t* r, uint8_t* g, uint8_t* b);

// Returns at the start of the next display refresh.
void wait_retrace();

// Text mode, video memory and DAC zero, as at power-on; for tests.
void reset();

}  // namespace vga
