// platform/host/frame_files.h: --frames DIR, one PNG file per display refresh.
#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Starts writing the refreshes whose show time lies in [from_ms, to_ms] into
// `dir` (created when missing) as NNNNNN.png, NNNNNN the refresh's number.
// False with `problem` when the directory cannot be made.
bool start_frame_files(const std::string& dir, uint32_t from_ms, uint32_t to_ms, bool square_pixels,
                       std::string* problem);

}  // namespace platform
