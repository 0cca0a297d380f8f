// The record of outputs that failed during the run.
#include "platform/output_status.h"

namespace platform {

namespace {
bool failed = false;
}

void note_output_failed() { failed = true; }
bool output_failed() { return failed; }
void reset_output_status() { failed = false; }

}  // namespace platform
