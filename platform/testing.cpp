// The stand-in PC back at its state at program start.
#include "platform/testing.h"

#include "platform/audio_pcm.h"
#include "platform/host/hosts.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/period_pc.h"
#include "platform/system.h"
#include "platform/trace_file.h"
#include "platform/vga.h"

namespace platform {

void reset() {
    stop_host();
    machine::reset();
    keyboard::reset();
    enable_interrupts();  // nothing waits and no handler is in: only the flag is set
    vga::reset();
    audio::reset();
    trace_close();
    pc::use_model(nullptr);
}

}  // namespace platform
