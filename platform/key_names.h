// platform/key_names.h: PC keys by name, as --keys writes them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// A key of the PC keyboard in scan code set 1.
struct ScanKey {
    uint8_t make;   // the make code (below 0x80); the break code adds 0x80
    bool extended;  // sent with the 0xE0 prefix before make and break
};

// A name ("esc", "space", "a", "enter", "f1", "up", ...) or a make code in hex
// ("0x1c"). False when it is neither.
bool key_by_name(std::string_view name, ScanKey* key);

// The bytes the keyboard sends when the key goes down, and when it comes up.
std::vector<uint8_t> make_bytes(ScanKey key);
std::vector<uint8_t> break_bytes(ScanKey key);

}  // namespace platform
