// Installs a platform for the length of one scope and returns to the native
// one afterwards, even when an assertion ends the test early.
#pragma once

#include "platform/platform.h"

namespace qv {

class PlatformOverride {
 public:
  explicit PlatformOverride(Platform& platform) { UsePlatform(&platform); }
  ~PlatformOverride() { UsePlatform(nullptr); }
  PlatformOverride(const PlatformOverride&) = delete;
  PlatformOverride& operator=(const PlatformOverride&) = delete;
};

}  // namespace qv
