/*
 * Keeps one process-wide platform pointer, where null stands for the native platform.
 */
#include "platform/platform.h"

#include <atomic>

namespace qv {

namespace {
std::atomic<Platform*> g_installed{nullptr};
}  // namespace

Platform& Os() {
  Platform* installed = g_installed.load(std::memory_order_acquire);
  return installed != nullptr ? *installed : NativePlatform();
}

// The release store pairs with the acquire load in Os(), so a thread that sees the pointer also
// sees the object behind it fully built.
void UsePlatform(Platform* platform) {
  g_installed.store(platform, std::memory_order_release);
}

PreciseTimingHold::PreciseTimingHold()
    : platform_(Os()), held_(platform_.BeginPreciseTiming()) {}

PreciseTimingHold::~PreciseTimingHold() {
  // Ends on the platform remembered at construction, even if another has been installed since.
  if (held_) platform_.EndPreciseTiming();
}

}  // namespace qv
