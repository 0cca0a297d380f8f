// Start-up, shut-down, time and the interrupt flag of the stand-in PC.
#include "platform/system.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fileio/atomic_file.h"
#include "platform/audio.h"
#include "platform/audio_pcm.h"
#include "platform/clock.h"
#ifndef __EMSCRIPTEN__
#include "platform/host/frame_files.h"
#endif
#include "platform/host/hosts.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/output_status.h"
#include "platform/period_pc.h"
#include "platform/testing.h"
#include "platform/trace.h"
#include "platform/trace_file.h"
#include "platform/vga.h"

namespace platform {

namespace {

// Exit statuses of the start-up itself (the show's own are 0 and 255).
constexpr int status_startup_failed = 1;
constexpr int status_bad_options = 2;

bool interrupt_flag = true;
bool exit_hook_installed = false;
bool shut_down = false;

// Everything the program opened is closed, in the order that lets each part
// finish: the last pictures and sound go out, the sound output closes, the
// host finishes its output (a recording is finished and waited for) and
// closes. Returns the status to end with: a failed recording, frames or a trace
// that could not be written to the end turn success into failure.
int shutdown(int status) {
    if (shut_down) return status;
    shut_down = true;
    // The show's own text first: our last lines on standard error follow it.
    std::fflush(stdout);
    machine::flush_refreshes();
    audio::close();
    machine::stop();
    bool finished = stop_host();
    trace_event("exit %d", status);
    trace_close();
    return status == 0 && (!finished || output_failed()) ? status_startup_failed : status;
}

// Also when the program ends by returning from main or through std::exit.
#ifndef __EMSCRIPTEN__
void shutdown_at_exit(int status, void*) { shutdown(status); }
#endif

void on_signal(int) { machine::request_close_from_signal(); }

void install_signals() {
    // Every other signal that ends the program removes its temporary files (a
    // recording's) on the way; INT and TERM end the show as Escape does.
    fileio::remove_temporaries_on_signals();
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A recording whose ffmpeg died reports it at the end instead of killing us.
    std::signal(SIGPIPE, SIG_IGN);
}

// What the platform's messages call the program and what it records.
const char* running_program = "demo";
const char* subject = "the show";

const char* program_name(const char* argv0) {
    const char* slash = std::strrchr(argv0, '/');
    return slash ? slash + 1 : argv0;
}

[[noreturn]] void fail(const char* program, const std::string& problem, int status) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    platform::exit(status);
}

void schedule_scripted_keys(const Options& o) {
    for (const ScriptedKey& k : o.keys) {
        int64_t at = int64_t{k.ms} * ns_per_ms;
        machine::schedule_keys(at, make_bytes(k.key));
        machine::schedule_keys(at, break_bytes(k.key));
    }
}

void start_host_or_fail(const char* program, const Options& o) {
    std::string problem;
    int status;
    if (!start_host(o, &problem, &status)) fail(program, problem, status);
}

}  // namespace

const char* program() { return running_program; }
const char* recorded_subject() { return subject; }
void set_recorded_subject(const char* what) { subject = what; }

void init(int argc, char** argv) { init(argc, argv, vga::width, vga::height); }

void init(int argc, char** argv, int display_width, int display_height) {
    const char* program = program_name(argc > 0 ? argv[0] : "demo");
    running_program = program;
    Options o;
    std::string error;
    if (!parse_options(argc, argv, &o, &error)) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program, error.c_str(), program);
        std::exit(status_bad_options);
    }
    if (o.help) {
        std::fputs(usage_text(program).c_str(), stdout);
        std::exit(0);
    }
    if (o.version) {
        std::printf("%s %s\n", program, KELPO_VERSION);
        std::exit(0);
    }
    reset();
    vga::set_frame_size(display_width, display_height);
    reset_output_status();
    audio::set_muted(o.mute);
    shut_down = false;
    if (!exit_hook_installed) {
#ifdef __EMSCRIPTEN__
        // The web build's C library has no on_exit.
        std::atexit([] { shutdown(0); });
#else
        on_exit(shutdown_at_exit, nullptr);
#endif
        exit_hook_installed = true;
    }
    install_signals();
    std::string problem;
    if (!o.trace_file.empty() && !trace_open(o.trace_file, &problem))
        fail(program, problem, status_startup_failed);
    machine::set_paced(!o.unpaced);
    pc::use_model(pc::find_model(o.pc));
#ifndef __EMSCRIPTEN__
    // PNG files need libpng, which the web build leaves out.
    if (!o.frames_dir.empty() &&
        !start_frame_files(o.frames_dir, o.frames_from, o.frames_to, o.square_pixels, &problem))
        fail(program, problem, status_startup_failed);
#endif
    start_host_or_fail(program, o);
    schedule_scripted_keys(o);
}

void exit(int status) {
    std::fflush(stdout);
    std::exit(shutdown(status));
}

bool exiting() { return shut_down; }

uint32_t now_ms() { return static_cast<uint32_t>(machine::now() / ns_per_ms); }

void delay_ms(uint32_t ms) {
    trace_event("delay %u", ms);
    machine::run_until(machine::timeline() + int64_t{ms} * ns_per_ms);
}

bool virtual_clock() { return machine::is_virtual(); }

void disable_interrupts() { interrupt_flag = false; }

void enable_interrupts() {
    interrupt_flag = true;
    keyboard::deliver_waiting();
}

bool interrupts_enabled() { return interrupt_flag; }

// As through an interrupt gate: the handler runs with interrupts disabled, and
// the flag is set again when it returns.
void take_interrupt(void (*handler)()) {
    interrupt_flag = false;
    handler();
    interrupt_flag = true;
}

}  // namespace platform
