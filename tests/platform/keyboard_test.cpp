// Key bytes reaching the installed handler: when, in which order, and what the
// data port and the interrupt flag say while it runs.
#include <csignal>
#include <vector>

#include "fixture.h"
#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/keyboard.h"
#include "platform/keyboard_controller.h"
#include "platform/machine.h"
#include "platform/system.h"
#include "platform/trace.h"
#include "platform/vga.h"

namespace {

namespace machine = platform::machine;
using platform::ns_per_ms;

// What one handler call observed: the byte at the data port, the show time and the interrupt flag.
struct Seen {
    uint8_t byte;
    uint32_t ms;
    bool interrupts;
};
// Global because handlers take no arguments and so have nowhere else to put their records.
// platform::reset() knows nothing of it, so SetUp empties it.
std::vector<Seen> seen;

// Takes its three readings before end_of_interrupt(), while the byte being delivered is still the
// one at the data port.
void recording_handler() {
    seen.push_back(
        {keyboard::read_data_port(), platform::now_ms(), platform::interrupts_enabled()});
    keyboard::end_of_interrupt();
}

class Keyboard : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        seen.clear();
    }
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b;
        for (const Seen& s : seen) b.push_back(s.byte);
        return b;
    }
};

TEST_F(Keyboard, SetHandlerReturnsTheOneItReplaces) {
    // After a reset no handler is installed, hence the null. Passing null later removes the
    // handler and still returns the old one.
    EXPECT_EQ(keyboard::set_handler(recording_handler), nullptr);
    EXPECT_EQ(keyboard::handler(), recording_handler);
    EXPECT_EQ(keyboard::set_handler(nullptr), recording_handler);
}

TEST_F(Keyboard, ScriptedKeysArriveAtTheirShowTimeDuringAWait) {
    keyboard::set_handler(recording_handler);
    // Two entries with the same time arrive in the order they were scheduled. The two bytes of the
    // entry at 250 ms come as two handler calls, which makes four records in all.
    machine::schedule_keys(100 * ns_per_ms, {0x1E});
    machine::schedule_keys(100 * ns_per_ms, {0x9E});
    machine::schedule_keys(250 * ns_per_ms, {0xE0, 0x48});
    // Ends 1 ms before the first key is due, so a key handed out early would show.
    platform::delay_ms(99);
    EXPECT_TRUE(seen.empty());
    platform::delay_ms(1000);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48}));
    EXPECT_EQ(seen[0].ms, 100u);
    EXPECT_EQ(seen[1].ms, 100u);
    EXPECT_EQ(seen[3].ms, 250u);
    // The handler runs as an interrupt: with interrupts disabled.
    EXPECT_FALSE(seen[0].interrupts);
    EXPECT_TRUE(platform::interrupts_enabled());
    // 99 + 1000: delivering keys inside a wait neither shortens nor lengthens it.
    EXPECT_EQ(platform::now_ms(), 1099u);
}

TEST_F(Keyboard, BytesWaitWhileInterruptsAreDisabled) {
    keyboard::set_handler(recording_handler);
    platform::disable_interrupts();
    // With interrupts disabled the bytes queue up and do not overwrite each other at the port.
    // enable_interrupts() delivers both before it returns, and the port then keeps the last one.
    keyboard::receive(0x39);
    keyboard::receive(0xB9);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(keyboard::read_data_port(), 0);  // nothing latched yet
    platform::enable_interrupts();
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x39, 0xB9}));
    EXPECT_EQ(keyboard::read_data_port(), 0xB9);
}

TEST_F(Keyboard, AKeyDueDuringAPacedCopyWaitsForTheCopyToEnd) {
    // Here the byte field holds the first pixel of video memory and not the key, so the record
    // tells which frame had been copied when the handler ran.
    keyboard::set_handler([] {
        seen.push_back({vga::video_memory()[0], platform::now_ms(), false});
    });
    std::vector<uint8_t> first(vga::video_bytes, 1), second(vga::video_bytes, 2);
    vga::show_frame(first.data());
    vga::show_frame(first.data());  // refresh 0 shows the first; this one waits for 1
    // Time is still 0 here: the second copy only had to wait for refresh 0. The third waits for
    // refresh 1 at 14268184 ns and so passes the key's 5 ms with interrupts disabled.
    machine::schedule_keys(5 * ns_per_ms, {0x01});
    platform::disable_interrupts();  // as screen_show does around the copy
    vga::show_frame(second.data());  // waits until refresh 1, past the key's time
    EXPECT_TRUE(seen.empty());
    platform::enable_interrupts();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].byte, 2);  // the handler saw the finished copy
    // 14268184 ns in whole milliseconds. The key is handled late, at the time interrupts come
    // back, and not stamped with the 5 ms it was due.
    EXPECT_EQ(seen[0].ms, 14u);
}

TEST_F(Keyboard, WithoutAHandlerTheByteIsLatchedAndSwallowed) {
    start_trace();
    keyboard::receive(0x01);
    EXPECT_EQ(keyboard::read_data_port(), 0x01);
    EXPECT_EQ(trace_lines(), (std::vector<std::string>{"0 key 01"}));
}

TEST_F(Keyboard, ACloseRequestIsEscapeForAnInstalledHandler) {
    keyboard::set_handler(recording_handler);
    // Arrives as the press and release bytes of Escape, within the call itself, as interrupts are
    // enabled and no wait is needed.
    machine::request_close();
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x01, 0x81}));
}

TEST_F(Keyboard, ASignalBecomesACloseRequestAtTheNextPollPoint) {
    keyboard::set_handler(recording_handler);
    // Only leaves a request behind. The handler runs later from the wait, so no key handling
    // happens in the signal's own context.
    machine::request_close_from_signal();
    EXPECT_TRUE(seen.empty());
    platform::delay_ms(1);
    EXPECT_EQ(bytes(), (std::vector<uint8_t>{0x01, 0x81}));
}

TEST_F(Keyboard, ACloseRequestWithoutAHandlerEndsTheProgram) {
    // EXPECT_EXIT runs the statement in a child process, so the test program survives the exit.
    // The empty pattern accepts whatever is written to stderr.
    EXPECT_EXIT(machine::request_close(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Keyboard, ASecondCloseRequestEndsTheProgram) {
    keyboard::set_handler(recording_handler);
    // The first request must return, as the handler got its Escape. A program that does not react
    // to that is ended by the second.
    machine::request_close();
    EXPECT_EXIT(machine::request_close(), ::testing::ExitedWithCode(0), "");
}

TEST(KeyNames, NamesAndCodesBecomeSetOneBytes) {
    struct Case {
        const char* name;
        // A release byte is the press byte with bit 7 set: 0x1E becomes 0x9E, and 0x7F becomes
        // 0xFF. In a two-byte key only the last byte changes, so 0xE0 0x48 gives 0xE0 0xC8.
        std::vector<uint8_t> make, brk;
    };
    for (const Case& c : {
             Case{"esc", {0x01}, {0x81}},
             Case{"ESC", {0x01}, {0x81}},
             Case{"space", {0x39}, {0xB9}},
             Case{"enter", {0x1C}, {0x9C}},
             Case{"a", {0x1E}, {0x9E}},
             Case{"1", {0x02}, {0x82}},
             Case{"f12", {0x58}, {0xD8}},
             Case{"up", {0xE0, 0x48}, {0xE0, 0xC8}},
             Case{"0x1c", {0x1C}, {0x9C}},
             Case{"0x7F", {0x7F}, {0xFF}},
         }) {
        platform::ScanKey key;
        ASSERT_TRUE(platform::key_by_name(c.name, &key)) << c.name;
        EXPECT_EQ(platform::make_bytes(key), c.make) << c.name;
        EXPECT_EQ(platform::break_bytes(key), c.brk) << c.name;
    }
}

TEST(KeyNames, WhatIsNoKeyIsRefused) {
    platform::ScanKey key;
    // Codes need the 0x prefix and lie between 0x01 and 0x7F. From 0x80 on, bit 7 is already set,
    // and press and release could not be told apart.
    for (const char* name : {"", "escape2", "0x", "0x80", "0xE0", "0x00", "1c", "0x123", "0xg1"}) {
        EXPECT_FALSE(platform::key_by_name(name, &key)) << name;
    }
}

}  // namespace
