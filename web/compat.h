// web/compat.h: what the C++ library of the web build's toolchain (Debian's
// emscripten 3.1.6) lacks of C++20, included ahead of every C++ file there.
#pragma once
#ifdef __cplusplus
#include <bit>
#ifndef __cpp_lib_bit_cast
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
#endif
