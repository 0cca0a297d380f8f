// The keyboard interrupt: a table of held keys, and the Escape exit.
#include "demo/keyboard.h"

#include <cstdio>

#include "demo/music.h"
#include "demo/show.h"
#include "display/display.h"
#include "platform/keyboard.h"
#include "platform/system.h"

uint8_t key_down[128] = {};

namespace {

constexpr uint8_t escape = 1;
constexpr uint8_t release_bit = 0x80;

keyboard::Handler previous = nullptr;

// Runs inside the interrupt, which it never returns from.
[[noreturn]] void escape_exit() {
    platform::disable_interrupts();
    keyboard::end_of_interrupt();
    display_text_mode();
    keyboard_remove();
    music_stop();
    std::fputs(farewell_first_line, stdout);
    std::fputs("Cya!", stdout);
    std::fflush(stdout);
    platform::enable_interrupts();
    platform::exit(0);
}

}  // namespace

void keyboard_install() { previous = keyboard::set_handler(keyboard_handler); }

void keyboard_remove() { keyboard::set_handler(previous); }

// A break byte clears the key it releases; 0xE0, the prefix of extended keys,
// reads as the release of scan code 0x60, which no key of the show uses.
void keyboard_handler() {
    uint8_t c = keyboard::read_data_port();
    if (c < release_bit)
        key_down[c] = 1;
    else
        key_down[c - release_bit] = 0;
    if (key_down[escape]) escape_exit();
    keyboard::end_of_interrupt();
}
