// The process's memory mappings as the kernel lists them in /proc/self/maps,
// read without the heap so that a signal handler may ask.
#pragma once

#include <cstdint>

namespace qv {

struct MemoryArea {
  std::uintptr_t start = 0;  // first byte
  std::uintptr_t end = 0;    // one past the last byte
};

// The first readable and writable mapping that ends above `address`: the one
// holding it, or else the nearest one above it. For a thread's stack pointer
// that is the thread's stack even when the pointer has run into the guard
// below it. False when there is none or the list cannot be read.
// Async-signal-safe.
bool FindWritableAreaAbove(std::uintptr_t address, MemoryArea* area);

}  // namespace qv
