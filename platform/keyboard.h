// platform/keyboard.h: the keyboard controller and its interrupt (IRQ 1).
//
// Key presses from the window, from --keys or from the terminal arrive as PC scan
// codes of set 1: a make byte below 0x80 when a key goes down, the make code plus
// 0x80 when it goes up, and the prefix byte 0xE0 before extended keys. Each byte
// is latched into the controller's data port and then raises the interrupt: the
// installed handler runs (at once, or as soon as interrupts are enabled again).
#pragma once
#include <cstdint>

namespace keyboard {

using Handler = void (*)();

// Installs `handler` as the interrupt routine and returns the one it replaces
// (null at start: the BIOS routine, which the stand-in models as doing nothing).
Handler set_handler(Handler handler);
Handler handler();

// The last byte the controller received, as read from port 0x60.
uint8_t read_data_port();

// Acknowledges the interrupt at the interrupt controller (out 0x20, 0x20).
void end_of_interrupt();

}  // namespace keyboard
