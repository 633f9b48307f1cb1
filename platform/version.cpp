#include "platform/version.h"

#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "platform/version_cache.h"

namespace qv {

namespace {

// Returned while the version cannot be read; a separate text, so that the
// real one is written once and never changes under a reader.
constexpr char kUnknownVersion[] = "0.0.0";

constinit VersionCache g_version;

}  // namespace

std::uint64_t ReadModuleFileVersion() {
  Platform& os = Os();
  char path[1024];
  if (os.ModuleFileName(path, sizeof path) == 0) return 0;
  const std::uint32_t size = os.FileVersionInfoSize(path);
  if (size == 0) return 0;
  void* block = std::malloc(size);
  if (block == nullptr) return 0;
  std::uint32_t mostSignificant = 0;
  std::uint32_t leastSignificant = 0;
  const bool read =
      os.FileVersionInfo(path, size, block) &&
      os.QueryFixedFileVersion(block, &mostSignificant, &leastSignificant);
  std::free(block);
  if (!read) return 0;
  return static_cast<std::uint64_t>(mostSignificant) << 32 | leastSignificant;
}

const char* VersionCache::Text() {
  std::uint64_t version = version_.load(std::memory_order_acquire);
  if (version == 0) {
    version = ReadModuleFileVersion();
    if (version == 0) return kUnknownVersion;
    // Concurrent first readers agree on the first value stored.
    std::uint64_t empty = 0;
    version_.compare_exchange_strong(empty, version, std::memory_order_acq_rel);
  }
  std::call_once(formatted_, [this] {
    const std::uint64_t stored = version_.load(std::memory_order_acquire);
    const int major = static_cast<std::uint16_t>(stored >> 48);
    const int minor = static_cast<std::uint16_t>(stored >> 32);
    const int build = static_cast<std::uint16_t>(stored >> 16);
    std::snprintf(text_, sizeof text_, "%d.%d.%d", major, minor, build);
  });
  return text_;
}

const char* GetVersionString() { return g_version.Text(); }

}  // namespace qv
