// tests/gif/lzw_reference.h: the LZW decoding of the picture files, step by step.
//
// A second decoder written the slow and obvious way: a bit reader that refills a
// sub-block buffer one block at a time, prefix and suffix tables, a string stack
// popped one pixel at a time. The decoder proper copies whole strings instead;
// the tests and the fuzz target hold the two to the same pixels on any input.
// Like the decoder it stops at the end of the data, drops pixels past `capacity`,
// and takes a code beyond the one being defined as that one.
#pragma once
#include <cstddef>
#include <cstdint>

// `blocks`: the image data from its first sub-block length on. Returns the count
// of pixels written.
size_t reference_lzw_decode(const uint8_t* blocks, size_t size, int min_code_size, uint8_t* dest,
                            size_t capacity);
