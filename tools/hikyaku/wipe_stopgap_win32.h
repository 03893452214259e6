#pragma once
// Only while the shared header send_options.h still calls explicit_bzero, which the
// mingw-w64 runtime lacks: the same wipe, which the compiler may not leave out (the
// stores go through a volatile pointer). CMake adds this header only when send_options.h
// does not compile for Windows without it.

#include <cstddef>

inline void explicit_bzero(void* data, std::size_t size) {
    volatile unsigned char* bytes = static_cast<volatile unsigned char*>(data);
    while (size-- > 0) *bytes++ = 0;
}
