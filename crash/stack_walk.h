// The raw stack walk behind the report's stack section. Each platform brings
// its own walker: the system's stack walker on Windows, a bounded
// frame-pointer walk on Linux.
#pragma once

#include <cstdint>

#include "crash/exception_record.h"

namespace qv {

struct StackFrameLine {
  std::uintptr_t programCounter = 0;
  std::uintptr_t framePointer = 0;
  std::uintptr_t returnAddress = 0;
  // The four words above the return address: the arguments of a 32-bit call.
  std::uintptr_t params[4] = {};
};

// Returns false to end the walk.
using StackFrameVisitor = bool (*)(const StackFrameLine& frame, void* state);

// Hands `visit` one frame after another, outward from the context's program
// counter, frame pointer and stack pointer, until the walk cannot go on or
// `visit` returns false. Needs neither the heap nor any lock.
void WalkStack(const ProcessorContext& context, StackFrameVisitor visit,
               void* state);

}  // namespace qv
