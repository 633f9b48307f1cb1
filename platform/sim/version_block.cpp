#include "platform/sim/version_block.h"

#include <cstring>

namespace qv::sim {

namespace {

constexpr char kMarker[8] = {'Q', 'V', 'S', 'I', 'M', 'V', 'E', 'R'};

void PutU32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t GetU32(const unsigned char* at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | at[i];
  return value;
}

}  // namespace

void WriteVersionBlock(std::uint64_t packed, void* block) {
  auto* bytes = static_cast<unsigned char*>(block);
  std::memcpy(bytes, kMarker, sizeof kMarker);
  PutU32(bytes + 8, static_cast<std::uint32_t>(packed >> 32));
  PutU32(bytes + 12, static_cast<std::uint32_t>(packed));
}

bool ReadVersionBlock(const void* block, std::uint32_t* mostSignificant,
                      std::uint32_t* leastSignificant) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  if (std::memcmp(bytes, kMarker, sizeof kMarker) != 0) return false;
  *mostSignificant = GetU32(bytes + 8);
  *leastSignificant = GetU32(bytes + 12);
  return true;
}

}  // namespace qv::sim
