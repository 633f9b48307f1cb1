// The state behind GetVersionString(): the packed version once a read has
// succeeded and its text, formatted once. Separate from the one global so
// that each test can start from an empty cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace qv {

class VersionCache {
 public:
  constexpr VersionCache() = default;
  VersionCache(const VersionCache&) = delete;
  VersionCache& operator=(const VersionCache&) = delete;

  // As GetVersionString(): reads through ReadModuleFileVersion() until a
  // read succeeds, "0.0.0" until then. Safe for concurrent callers.
  const char* Text();

 private:
  std::atomic<std::uint64_t> version_{0};
  std::once_flag formatted_;
  // Three parts of up to five digits, two points and the terminator.
  char text_[18] = {};
};

}  // namespace qv
