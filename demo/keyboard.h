// demo/keyboard.h: the show's keyboard interrupt handler and the Escape exit.
#pragma once
#include <cstdint>

// 1 while the key of that scan code is held, 0 otherwise.
extern uint8_t key_down[128];

// Puts keyboard_handler in place of the current keyboard interrupt routine, which
// is kept for keyboard_remove.
void keyboard_install();
// Puts the kept routine back.
void keyboard_remove();

// The interrupt routine: notes the key that went down or up; Escape going down
// ends the show at once (text mode, handler out, music stopped, a short farewell,
// status 0).
void keyboard_handler();
