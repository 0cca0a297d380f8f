// The effects' tests' view of the stand-in PC: refreshes, data directories, striped pictures.
#include "tests/demo/effects_support.h"

#include <algorithm>
#include <fstream>

#include "demo/effects.h"
#include "demo/show.h"
#include "platform/clock.h"
#include "platform/testing.h"
#include "platform/vga.h"
#include "tools/gifenc/gif_encode.h"

namespace fs = std::filesystem;

// Sets up what an effect test needs and lets it observe the result. A test first returns the
// platform and the effects' globals to their start values, then makes a DataDirectory, whose write
// stores pictures from striped_gif where the show's relative file names find them. While the
// effect runs, a RefreshWatcher passes on the video memory at each refresh; finish has to be
// called before the watcher goes, since its destructor does not run the clock on to the last
// frame.
void reset_show_state() {
    platform::reset();
    tunnel_u_offset = 0;
    tunnel_v_offset = 0;
    tunnel_twist = false;
    tunnel_mask.fill(0);
    scroll_buffer.fill(0);
    back_buffer.fill(0);
    trig_tables_build();
}

int count_events(const std::vector<std::string>& events, const std::string& event) {
    int n = 0;
    // The search matches only at position 0: "show" counts "show" and "show 3" but not "showing".
    for (const std::string& e : events)
        if (e == event || e.rfind(event + " ", 0) == 0) ++n;
    return n;
}

RefreshWatcher::RefreshWatcher(std::function<void(const uint8_t*)> watch)
    : watch_(std::move(watch)) {
    platform::machine::add_sink(this);
}

RefreshWatcher::~RefreshWatcher() { platform::machine::remove_sinks(); }

// The callback gets live video memory, so it has to copy what it wants to keep.
void RefreshWatcher::refresh(int64_t, int64_t) { watch_(vga::video_memory()); }

void RefreshWatcher::finish() {
    const int64_t now = platform::machine::now();
    platform::machine::run_until(platform::refresh_time(platform::refresh_after(now)));
    platform::machine::flush_refreshes();
}

DataDirectory::DataDirectory() : previous_(fs::current_path()) {
    fs::create_directories(dir_.path() / "TEXTURE");
    std::ofstream(dir_.path() / "demo.s3m").put('\0');
    fs::current_path(dir_.path());
}

// Back to where the test was before the directory goes.
DataDirectory::~DataDirectory() { fs::current_path(previous_); }

void DataDirectory::write(const std::string& dos_name, const std::vector<uint8_t>& bytes) {
    std::string name = dos_name;
    // A backslash is an ordinary file name character on Linux, so TEXTURE\X.GIF has to become
    // TEXTURE/X.GIF to land in the subdirectory the constructor made.
    for (char& c : name)
        if (c == '\\') c = '/';
    std::ofstream out(dir_.path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> striped_gif(int rows, const std::function<uint8_t(int)>& row_colour) {
    std::vector<uint8_t> pixels(static_cast<size_t>(rows) * screen_width);
    for (int y = 0; y < rows; ++y)
        std::fill_n(pixels.begin() + y * screen_width, screen_width, row_colour(y));
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        uint8_t r, g, b;
        striped_gif_dac(i, &r, &g, &b);
        // Entry 77 has DAC values (13, 34, 55) and is stored as (52, 136, 220); the largest value,
        // 63, becomes 252, so the product fits a byte.
        palette[3 * i] = static_cast<uint8_t>(r * 4);
        palette[3 * i + 1] = static_cast<uint8_t>(g * 4);
        palette[3 * i + 2] = static_cast<uint8_t>(b * 4);
    }
    return gif_encode(screen_width, rows, pixels.data(), palette.data());
}

void striped_gif_dac(int i, uint8_t* r, uint8_t* g, uint8_t* b) {
    *r = static_cast<uint8_t>(i & 63);
    *g = static_cast<uint8_t>((i + 21) & 63);
    *b = static_cast<uint8_t>((i + 42) & 63);
}
