// gif_load when memory for its tables cannot be had: it fails with 0 and writes
// no pixel. The decoder allocates with the nothrow forms of new; this test
// program replaces them with ones that can be told to fail.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "gif/gif_decode.h"
#include "tests/gif/gif_files.h"
#include "tools/gifenc/gif_encode.h"

namespace {
bool refuse_nothrow_new = false;

void* allocate(std::size_t size) noexcept { return std::malloc(size ? size : 1); }
// Out of line: where GCC inlines a replaced new and delete into one caller it
// takes the free for a mismatch with new, although both sides are ours.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

// All forms are replaced, so that every allocation and release of the program
// goes through the same malloc and free.
void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return refuse_nothrow_new ? nullptr : allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

TEST(GifAllocationFailure, FailsTheCallWithoutWriting) {
    const auto pixels = drawn_picture(32, 32, 16);
    const auto colours = test_colours(256);
    const auto file = gif_encode(32, 32, pixels.data(), colours.data(), 16);
    std::vector<uint8_t> dest(pixels.size(), 0xA5);
    GifPalette palette{};
    refuse_nothrow_new = true;
    const int result =
        gif_decode(file.data(), file.size(), dest.data(), dest.size(), &palette, nullptr, nullptr);
    refuse_nothrow_new = false;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dest, std::vector<uint8_t>(pixels.size(), 0xA5));
    EXPECT_EQ(palette[3], 4 >> 2) << "the colour table is read before the tables are needed";
    EXPECT_EQ(
        gif_decode(file.data(), file.size(), dest.data(), dest.size(), nullptr, nullptr, nullptr),
        1);
    EXPECT_EQ(dest, pixels);
}

}  // namespace
