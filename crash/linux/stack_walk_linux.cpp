// A frame-pointer walk: each frame starts with the caller's frame pointer and
// the return address. Every word is read only after checking that it lies in
// the faulting thread's stack between the stack pointer and the stack's end,
// so a broken chain ends the walk instead of faulting inside the handler.
// Frames of code built without frame pointers end the chain early.
#include <cstdint>

#include "crash/linux/memory_map.h"
#include "crash/stack_walk.h"

namespace qv {

namespace {

constexpr std::uintptr_t kWord = sizeof(std::uintptr_t);

class StackBounds {
 public:
  StackBounds(std::uintptr_t low, std::uintptr_t high)
      : low_(low), high_(high) {}

  // Whether `count` words from `address` lie within the stack.
  bool Holds(std::uintptr_t address, std::uintptr_t count) const {
    return address % kWord == 0 && address >= low_ && address < high_ &&
           (high_ - address) / kWord >= count;
  }
  // Stack words between locals are a sanitizer's red zones: reading them is
  // the point here, not a fault.
  [[gnu::no_sanitize_address]] std::uintptr_t WordAt(
      std::uintptr_t address) const {
    return Holds(address, 1) ? *reinterpret_cast<const std::uintptr_t*>(address)
                             : 0;
  }

 private:
  std::uintptr_t low_;
  std::uintptr_t high_;
};

}  // namespace

void WalkStack(const ProcessorContext& context, StackFrameVisitor visit,
               void* state) {
  MemoryArea stack;
  if (!FindWritableAreaAbove(context.rsp, &stack)) return;
  // Below the stack pointer lies nothing the faulting code still uses.
  const StackBounds bounds(context.rsp > stack.start ? context.rsp : stack.start,
                           stack.end);

  std::uintptr_t programCounter = context.rip;
  std::uintptr_t frame = context.rbp;
  while (bounds.Holds(frame, 2)) {
    StackFrameLine line;
    line.programCounter = programCounter;
    line.framePointer = frame;
    line.returnAddress = bounds.WordAt(frame + kWord);
    for (std::uintptr_t i = 0; i < 4; ++i) {
      line.params[i] = bounds.WordAt(frame + (2 + i) * kWord);
    }
    if (!visit(line, state)) return;
    const std::uintptr_t caller = bounds.WordAt(frame);
    // Callers' frames lie ever higher; anything else is not a frame chain.
    if (caller <= frame) return;
    programCounter = line.returnAddress;
    frame = caller;
  }
}

}  // namespace qv
