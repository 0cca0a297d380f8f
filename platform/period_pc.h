// platform/period_pc.h: the speed of the PC the show was made for.
//
// The segments that the show draws "as fast as the machine can" would race by on
// a machine of today. Their frames are therefore priced as a mid-1990s PC would
// have taken to compute them: the code that does the work counts it (nodes,
// vertices, faces, rows, pixels, bytes), and a model turns the counts into time
// from costs per unit taken from published cycle counts and period measurements
// (docs/period-pc.md). The pacing then shows the frame for that many refreshes,
// at least one.
#pragma once
#include <cstdint>
#include <string_view>

namespace platform::pc {

// The work of one frame, counted where it is done.
struct FrameWork {
    int64_t nodes = 0;         // keyframer nodes evaluated
    int64_t vertices = 0;      // vertices transformed into camera space
    int64_t faces_listed = 0;  // faces given a depth key in the draw list
    int64_t sort_steps = 0;    // keys the depth sort's partitions passed over
    int64_t faces_drawn = 0;   // faces ordered by depth and tested at the near plane
    int64_t triangles = 0;     // triangles projected and set up for filling
    int64_t rows = 0;          // scan lines walked by the fillers
    int64_t pixels = 0;        // pixels written by the fillers
    int64_t memory_bytes = 0;  // bytes copied from memory to memory
    int64_t video_bytes = 0;   // bytes copied to video memory
    // A picture loaded while the segment runs: its file's bytes (opened and read
    // from the disk by the platform, which prices that itself), their decoding,
    // and the colours written to the DAC.
    int64_t gif_bytes = 0;   // bytes of compressed picture data decoded
    int64_t gif_pixels = 0;  // pixels the decoder wrote
    int64_t dac_writes = 0;  // colour components written to the DAC's port
};

// Cycles per unit of work on one machine, its clock, and the two copy rates.
struct Model {
    const char* name;
    const char* description;
    double mhz;
    double node, vertex, face_listed, sort_step, face_drawn, triangle, row, pixel;
    double memory_mb_per_s;      // memory to memory copy
    double video_mb_per_s;       // writes to video memory
    double gif_byte, gif_pixel;  // cycles: picture decoding
    double dac_write_us;         // one OUT to the DAC's data port
    double file_open_ms;         // finding a file and reaching its data on the disk
    double disk_mb_per_s;        // reading it
};

// The models by name, "fast" included (it has no costs: one refresh a frame).
const Model* find_model(std::string_view name);
// The name --pc takes when none is given.
constexpr std::string_view default_model = "pentium";
// The names, for messages: "486, pentium, fast".
const char* model_names();

// Nanoseconds that `model` takes for `work`.
int64_t cost_ns(const Model& model, const FrameWork& work);
// Nanoseconds that `model` takes to open a file of `bytes` bytes and read it all.
int64_t file_ns(const Model& model, int64_t bytes);

// The model in use (set by the platform at start-up), null for "fast".
void use_model(const Model* model);
const Model* model();

// Hands the work of the frame about to be copied to video memory to the pacing:
// under a model, the frame before it stays on screen for as many refreshes as
// this one took to compute, at least one, as on the PC, where the screen showed
// the last frame while the next was drawn; the trace gets a "pc" line with the
// cost. Without a model, or unpaced, it does nothing.
void frame_work(const FrameWork& work);

// Between on and off, loading takes the model's time: the platform's file
// opening spends the disk's time for the whole file (file_read), and spend()
// the time of work done between two frames, such as a picture's decoding. The
// screen keeps what it shows meanwhile; the clock runs on as in a delay, and the
// trace gets a "pc load" line. Without a model, or unpaced, they do nothing.
void price_loads(bool on);
void file_read(const char* dos_name, int64_t bytes);
void spend(const FrameWork& work);

}  // namespace platform::pc
