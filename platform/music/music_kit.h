// platform/music/music_kit.h: the module-music kit of the stand-in PC.
//
// The kit detects a sound device, lets the user choose one on the terminal when
// none is found, plays tracker modules (XM, S3M and MOD, all through libxmp) into
// the platform's sound output, and ends the program with status 255 and a
// "MIDAS Error: " line on standard error when something fails. Operations return
// 0 or one of the error codes below; the caller hands a non-zero code to
// error_exit.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace music_kit {

// The device table, in the order programs written for the kit rely on.
enum DeviceNumber : int {
    device_wavetable = 0,       // wavetable card, hardware mixing
    device_wavetable_soft = 1,  // wavetable card, software mixing
    device_multimedia = 2,      // 16-bit multimedia card
    device_codec = 3,           // codec card
    device_mixer = 4,           // sound output fed by the kit's software mixer
    device_silent = 5,          // no sound
    device_count = 6
};

enum ErrorCode : int {
    ok = 0,
    error_not_initialised,  // an operation that needs init came first
    error_no_device,        // init without a detected or chosen device
    error_output,           // the sound output could not be opened
    error_unreadable,       // the module file cannot be opened or read
    error_wrong_kind,       // the file is not the kind of module the loader reads
    error_bad_module,       // the file claims the kind but cannot be played
    error_bad_handle,       // a null or already freed module
    error_unsupported,      // a request the kit cannot honour
    error_no_loader,        // a module type the kit has no loader for
    error_count
};

// What the chosen device is: shown by programs at start-up.
struct SoundDevice {
    std::string name;
    std::vector<std::string> card_types;  // names of the kinds of card the driver knows
    int card_type = 1;                    // counts from 1
    int port = 0;                         // 0 where the output has none
    int irq = 0;
    int dma = 0;
};

struct Module;  // a loaded module, owned by the kit until free_module

// Loaders: `loop` 1 plays the module round and round, as trackers do at the end of
// the order list, 0 stops it at the end. `file` is an opened file to read the
// module from, or null to open `file_name` (a DOS name in the data directory).
using Loader = int (*)(const char* file_name, int loop, std::FILE* file, Module** module);
int load_xm(const char* file_name, int loop, std::FILE* file, Module** module);
int load_s3m(const char* file_name, int loop, std::FILE* file, Module** module);
int load_mod(const char* file_name, int loop, std::FILE* file, Module** module);

// Back to the default configuration: no device chosen, the output's own rate.
void set_defaults();

// Tries the devices in table order and records the first one present; the last,
// "no sound", always is. Returns its number.
int detect_device();

// The recorded device number, -1 before detection or set-up.
int device_number();

// The device table's own names, for the set-up.
const char* device_description(int number);

// The interactive set-up: lists the devices on the terminal and asks which to use.
// True when the user chose a present device (it is recorded); false when the
// user cancelled, input ended, or standard input is not a terminal.
bool setup();
// The same dialogue on the given streams.
bool setup_on(std::FILE* in, std::FILE* out);

// Opens the recorded device; on failure ends the program through error_exit.
void init();

// The record of the recorded device (empty before detection).
const SoundDevice& current_device();

// Starts `module` (no other module may play); the kit has no channels to spare
// for sound effects, so `effect_channels` must be 0.
int play(Module* module, int effect_channels);
int stop(Module* module);
int free_module(Module* module);

// Stops and frees whatever is left and closes the device; a failure (closing a
// kit that was never initialised) ends the program with a
// "FATAL MIDAS uninitialization failure: " line and status 255.
void close();

// The text of an error code.
const char* error_text(int code);

// Closes what the kit opened, writes "MIDAS Error: " and what went wrong to
// standard error, and ends the program with status 255.
[[noreturn]] void error_exit(int code);

}  // namespace music_kit
