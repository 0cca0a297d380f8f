// The keyboard controller and the interrupt controller's IRQ 1.
#include <deque>

#include "platform/keyboard.h"
#include "platform/keyboard_controller.h"
#include "platform/system.h"
#include "platform/trace.h"

namespace {

keyboard::Handler installed = nullptr;
uint8_t data_port = 0;
// Bytes that arrived while interrupts were disabled: a real controller would
// hold the interrupt pending; keeping every byte loses no key.
std::deque<uint8_t> waiting;

void interrupt(uint8_t byte) {
    data_port = byte;
    platform::trace_event("key %02x", byte);
    if (!installed) return;  // the BIOS routine: the byte is swallowed
    platform::take_interrupt(installed);
}

}  // namespace

namespace keyboard {

Handler set_handler(Handler handler) {
    Handler old = installed;
    installed = handler;
    return old;
}

Handler handler() { return installed; }

uint8_t read_data_port() { return data_port; }

// The stand-in's interrupt controller needs no acknowledgement to raise the next
// interrupt; the call stays for the code that the real one needed it for.
void end_of_interrupt() {}

// Bytes that arrive while a handler runs join the end of the line.
void deliver_waiting() {
    while (platform::interrupts_enabled() && !waiting.empty()) {
        uint8_t byte = waiting.front();
        waiting.pop_front();
        interrupt(byte);
    }
}

void receive(uint8_t byte) {
    waiting.push_back(byte);
    deliver_waiting();
}

void reset() {
    installed = nullptr;
    data_port = 0;
    waiting.clear();
}

}  // namespace keyboard
