// scene/float_bits.h: the engine's test for a zero float.
#pragma once
#include <bit>
#include <cstdint>

// True for +0 and -0 only: the guards against dividing by a zero length treat
// every other value, however small, as a divisor like any other.
inline bool is_zero(float x) { return (std::bit_cast<uint32_t>(x) & 0x7fffffffu) == 0; }
