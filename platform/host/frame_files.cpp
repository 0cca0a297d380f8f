// Writes every display refresh as a numbered PNG file of --frames DIR.
#include "platform/host/frame_files.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "fileio/atomic_file.h"
#include "platform/clock.h"
#include "platform/host/png_file.h"
#include "platform/machine.h"
#include "platform/output_status.h"
#include "platform/system.h"

namespace platform {

namespace {

class FrameFiles : public machine::Sink {
public:
    FrameFiles(std::string dir, int64_t from, int64_t to, bool square)
        : dir_(std::move(dir)), from_(from), to_(to), square_(square) {}

    void refresh(int64_t index, int64_t time) override {
        if (time < from_ || time > to_ || failed_) return;
        capture_screen(screen_);
        char name[32];
        std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(index));
        std::string problem;
        if (!write_png(dir_ + name, screen_, square_, &problem)) {
            // One line, not one per refresh: the show goes on without its frames,
            // and the program ends with status 1.
            std::fprintf(stderr, "%s: %s; no more frames are written\n", platform::program(),
                         problem.c_str());
            failed_ = true;
            note_output_failed();
        }
    }

private:
    std::string dir_;
    int64_t from_, to_;
    bool square_;
    bool failed_ = false;
    Screen screen_;
};

// It receives refreshes until the program's very end, so it lives as long as
// the program; held here rather than only by the sink list, which shut-down
// empties.
std::unique_ptr<FrameFiles> frame_files;

}  // namespace

bool start_frame_files(const std::string& dir, uint32_t from_ms, uint32_t to_ms, bool square_pixels,
                       std::string* problem) {
    // Every call takes an error code: a directory on the way that may not be
    // entered is a failure to report, not an exception.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        *problem = "cannot make the frames directory " + dir + ": " + ec.message();
        return false;
    }
    std::string why;
    if (!fileio::directory_writable(dir, &why)) {
        *problem = "cannot write frames into " + dir + ": " + why;
        return false;
    }
    int64_t to = to_ms == UINT32_MAX ? INT64_MAX : int64_t{to_ms} * ns_per_ms;
    frame_files =
        std::make_unique<FrameFiles>(dir, int64_t{from_ms} * ns_per_ms, to, square_pixels);
    machine::add_sink(frame_files.get());
    return true;
}

}  // namespace platform
