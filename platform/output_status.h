// platform/output_status.h: whether an output of the run (the frames, the trace)
// failed on the way, inside the platform layer.
//
// Such an output ends where it failed, with one line on standard error; the show
// goes on, and the program's exit status 0 becomes 1 at its end.
#pragma once

namespace platform {

void note_output_failed();
bool output_failed();
// For a new run in the same process (the tests).
void reset_output_status();

}  // namespace platform
