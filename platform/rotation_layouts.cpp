/*
 * Writes the seek-penalty answer byte by byte, so its layout does not depend on compiler padding.
 */
#include "platform/rotation_layouts.h"

#include <cstring>

#include "platform/byte_order.h"

namespace qv {

std::uint32_t BuildSeekPenaltyDescriptor(bool incursSeekPenalty, void* out,
                                         std::uint32_t outSize) {
  if (out == nullptr || outSize < kSeekPenaltyBytes) return 0;
  auto* bytes = static_cast<unsigned char*>(out);
  // Clears the padding in bytes 9 to 11 as well, which no later line sets.
  std::memset(bytes, 0, kSeekPenaltyBytes);
  StoreLe32(bytes, kSeekPenaltyBytes);
  // Version and Size both carry 12, the descriptor's length.
  StoreLe32(bytes + 4, kSeekPenaltyBytes);
  bytes[kSeekPenaltyFlagOffset] = incursSeekPenalty ? 1 : 0;
  return kSeekPenaltyBytes;
}

}  // namespace qv
