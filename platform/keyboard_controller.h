// platform/keyboard_controller.h: the keyboard side of the stand-in PC, inside
// the platform layer.
#pragma once
#include <cstdint>

namespace keyboard {

// A byte arrives from the keyboard: it is latched into the data port and the
// interrupt is raised. While interrupts are disabled the bytes wait, in order,
// and each is latched and handled when interrupts are enabled again.
void receive(uint8_t byte);

// Delivers the bytes that waited while interrupts were disabled, in order, as
// long as interrupts stay enabled (called when they are enabled again).
void deliver_waiting();

// Back to the state at program start: no handler, nothing waiting, port 0; for
// tests.
void reset();

}  // namespace keyboard
