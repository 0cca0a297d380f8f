// The device table, detection and the interactive set-up.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"
#include "platform/music/kit_state.h"
#include "platform/trace.h"

namespace music_kit {
namespace internal {
namespace {

// Cards of the PC the kit was made for; the stand-in has none of them.
bool no_card(SoundDevice*, std::string* why) {
    *why = "no such card on this machine";
    return false;
}

// The platform's sound output, fed by the kit's mixer: the record describes it
// as the output reports itself.
bool platform_output(SoundDevice* record, std::string* why) {
    audio::Output out;
    if (!audio::probe(&out, why)) return false;
    *record = {out.name, {out.driver}, 1, out.port, out.irq, out.dma};
    return true;
}

bool silence(SoundDevice* record, std::string*) {
    *record = {"No sound", {"silence"}, 1, 0, 0, 0};
    return true;
}

}  // namespace

DeviceDriver drivers[device_count] = {
    {"wavetable card (hardware mixing)", no_card, false},
    {"wavetable card (software mixing)", no_card, false},
    {"16-bit multimedia card", no_card, false},
    {"codec card", no_card, false},
    {"sound output (software mixing)", platform_output, true},
    {"no sound", silence, false},
};

}  // namespace internal

using internal::drivers;
using internal::state;

namespace {

void choose(int number, const SoundDevice& record) {
    state().config.device = number;
    state().record = record;
    platform::trace_event("music device %d", number);
}

// The number the user typed, or -1 for anything that is not one.
int parse_number(const char* line) {
    char* end = nullptr;
    long n = std::strtol(line, &end, 10);
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    return end == line || *end ? -1 : static_cast<int>(n);
}

bool blank(const char* line) { return line[std::strspn(line, " \t\r\n")] == 0; }

void list_devices(std::FILE* out) {
    std::fputs("\nSound set-up\n", out);
    for (int i = 0; i < device_count; ++i) {
        SoundDevice record;
        std::string why;
        bool present = drivers[i].detect(&record, &why);
        std::fprintf(out, "  %d  %-34s %s\n", i, drivers[i].description,
                     present ? record.name.c_str() : ("not present: " + why).c_str());
    }
}

}  // namespace

int detect_device() {
    // The last device, "no sound", is always there.
    int number = 0;
    SoundDevice record;
    std::string why;
    while (number < device_silent && !drivers[number].detect(&record, &why)) ++number;
    if (number == device_silent) drivers[number].detect(&record, &why);
    choose(number, record);
    return number;
}

int device_number() { return state().config.device; }

const char* device_description(int number) {
    return number >= 0 && number < device_count ? drivers[number].description : "";
}

const SoundDevice& current_device() { return state().record; }

bool setup_on(std::FILE* in, std::FILE* out) {
    list_devices(out);
    for (;;) {
        std::fputs("Device number (Enter cancels): ", out);
        std::fflush(out);
        char line[64];
        if (!std::fgets(line, sizeof line, in) || blank(line)) {
            std::fputs("\n", out);
            return false;
        }
        int number = parse_number(line);
        SoundDevice record;
        std::string why;
        if (number < 0 || number >= device_count) {
            std::fprintf(out, "  There is no device %s", line);
            if (!std::strchr(line, '\n')) std::fputs("\n", out);
        } else if (!drivers[number].detect(&record, &why)) {
            std::fprintf(out, "  Not present: %s\n", why.c_str());
        } else {
            choose(number, record);
            return true;
        }
    }
}

bool setup() {
    if (isatty(STDIN_FILENO)) return setup_on(stdin, stdout);
    // Nobody to ask: say once, in words of our own, why the show is silent.
    SoundDevice record;
    std::string why;
    if (!drivers[device_mixer].detect(&record, &why))
        std::fprintf(stderr, "The show plays without sound: %s.\n", why.c_str());
    return false;
}

}  // namespace music_kit
