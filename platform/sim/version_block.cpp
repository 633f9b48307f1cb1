/*
 * Lays a packed file version out behind a marker and reads it back only when that marker matches.
 */
#include "platform/sim/version_block.h"

#include <cstring>

#include "platform/byte_order.h"

namespace qv::sim {

namespace {

constexpr char kMarker[8] = {'Q', 'V', 'S', 'I', 'M', 'V', 'E', 'R'};

}  // namespace

void WriteVersionBlock(std::uint64_t packed, void* block) {
  auto* bytes = static_cast<unsigned char*>(block);
  std::memcpy(bytes, kMarker, sizeof kMarker);
  StoreLe32(bytes + 8, static_cast<std::uint32_t>(packed >> 32));
  StoreLe32(bytes + 12, static_cast<std::uint32_t>(packed));
}

bool ReadVersionBlock(const void* block, std::uint32_t* mostSignificant,
                      std::uint32_t* leastSignificant) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  // A mismatch leaves both outputs unwritten.
  if (std::memcmp(bytes, kMarker, sizeof kMarker) != 0) return false;
  *mostSignificant = LoadLe32(bytes + 8);
  *leastSignificant = LoadLe32(bytes + 12);
  return true;
}

}  // namespace qv::sim
