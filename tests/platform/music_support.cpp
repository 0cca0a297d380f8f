// Tiny modules, ordered events, piped standard input and an absent sound output.
#include "tests/platform/music_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

void put16be(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = v >> 8, b[at + 1] = v & 0xFF;
}
void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8); }
void put32(std::vector<uint8_t>& b, uint32_t v) { put16(b, v & 0xFFFF), put16(b, v >> 16); }
void text(std::vector<uint8_t>& b, const char* s, size_t width) {
    for (size_t i = 0; i < width; ++i) b.push_back(i < std::strlen(s) ? s[i] : 0);
}

}  // namespace

// 20-byte title, 31 sample headers of 30 bytes, song length, restart byte, 128
// orders, the "M.K." tag at 1080, one pattern of 64 rows x 4 channels x 4 bytes,
// then the sample data.
std::vector<uint8_t> tiny_mod() {
    std::vector<uint8_t> b(1084 + 1024, 0);
    std::memcpy(b.data(), "tiny mod", 8);
    size_t sample = 20;
    std::memcpy(b.data() + sample, "square", 6);
    put16be(b, sample + 22, 16);  // length in words
    b[sample + 25] = 64;          // volume
    put16be(b, sample + 28, 1);   // no loop
    b[950] = 1;                   // song length
    b[951] = 127;
    std::memcpy(b.data() + 1080, "M.K.", 4);
    // Row 0, channel 0: sample 1 at period 428 (C-2 in the tracker's terms).
    b[1084] = 0x01;
    b[1085] = 0xAC;
    b[1086] = 0x10;
    for (int i = 0; i < 32; ++i) b.push_back(i % 8 < 4 ? 0x40 : 0xC0);
    return b;
}

// The fixed header (its size field counts from itself: 276 bytes), one empty
// pattern and one instrument without samples.
std::vector<uint8_t> tiny_xm() {
    std::vector<uint8_t> b;
    text(b, "Extended Module: ", 17);
    text(b, "tiny xm", 20);
    b.push_back(0x1A);
    text(b, "test", 20);
    put16(b, 0x0104);
    put32(b, 276);
    put16(b, 1);                  // song length
    put16(b, 0);                  // restart
    put16(b, 2);                  // channels
    put16(b, 1);                  // patterns
    put16(b, 1);                  // instruments
    put16(b, 1);                  // linear frequencies
    put16(b, 6);                  // speed
    put16(b, 125);                // tempo
    b.resize(b.size() + 256, 0);  // order table: pattern 0
    put32(b, 9);                  // pattern header length
    b.push_back(0);
    put16(b, 64);
    put16(b, 0);   // no data: all rows empty
    put32(b, 29);  // instrument header size, no samples
    text(b, "empty", 22);
    b.push_back(0);
    put16(b, 0);
    return b;
}

bool in_order(const std::vector<std::string>& events, const std::vector<std::string>& wanted) {
    size_t next = 0;
    for (const std::string& e : events)
        if (next < wanted.size() && e == wanted[next]) ++next;
    return next == wanted.size();
}

PipedStdin::PipedStdin(const std::string& text) {
    int fds[2];
    if (pipe(fds) != 0) return;
    if (write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) return;
    ::close(fds[1]);
    read_end_ = fds[0];
    saved_ = dup(STDIN_FILENO);
    dup2(read_end_, STDIN_FILENO);
    clearerr(stdin);
}

PipedStdin::~PipedStdin() {
    if (saved_ >= 0) dup2(saved_, STDIN_FILENO), ::close(saved_);
    if (read_end_ >= 0) ::close(read_end_);
    clearerr(stdin);
}

std::string PipedStdin::unread() {
    fcntl(read_end_, F_SETFL, O_NONBLOCK);
    std::string rest;
    char buf[256];
    ssize_t n;
    while ((n = read(read_end_, buf, sizeof buf)) > 0) rest.append(buf, static_cast<size_t>(n));
    return rest;
}

NoSoundOutput::NoSoundOutput() : saved_(music_kit::internal::drivers[music_kit::device_mixer]) {
    music_kit::internal::drivers[music_kit::device_mixer].detect = [](music_kit::SoundDevice*,
                                                                      std::string* why) {
        *why = "unplugged";
        return false;
    };
}

NoSoundOutput::~NoSoundOutput() { music_kit::internal::drivers[music_kit::device_mixer] = saved_; }
