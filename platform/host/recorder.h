// platform/host/recorder.h: --record FILE, the display and the sound into a video
// file through an ffmpeg child process.
//
// Every refresh, at the display's frame size, becomes one frame at the rate of
// mode 13h (70.086 per second), scaled up with nearest-neighbour pixels; the sound output's samples
// become the file's audio, silence where no source was open. Both travel through pipes fed by
// threads of their own, so that ffmpeg may read its two inputs in any order without the show and
// ffmpeg waiting for each other.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The ffmpeg command line for a recording of `picture_w` x `picture_h` frames
// into `file`, as large as the window at `scale` (screen_rect.h: output_size;
// for the show 320 * scale wide, and 240 * scale high or 200 * scale with
// square pixels), its sides rounded up to even.
std::vector<std::string> ffmpeg_arguments(const std::string& file, int picture_w, int picture_h,
                                          int scale, bool square_pixels);

// Starts ffmpeg and the recording's display sink and sound sink. False with
// `problem` when the file cannot be created or ffmpeg cannot be started.
bool start_recording(const std::string& file, int scale, bool square_pixels, std::string* problem);

// Ends the file: the last frames and samples go out, ffmpeg finishes and is
// waited for, and one line on standard error says what was recorded. False when
// ffmpeg failed. Does nothing when no recording runs.
bool finish_recording();

}  // namespace platform
