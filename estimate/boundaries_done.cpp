/*
 * Estimates progress as the share of bytes passed, lowered to the share of the track length's fall
 * where that is less. Without two lengths or a fall between them, the byte share alone is
 * returned.
 */
#include "estimate/boundaries_done.h"

#include <algorithm>

namespace qv {

double BoundariesDone(const std::vector<PlacedLength>& lengths, std::int64_t fromByte,
                      std::int64_t toByte, std::int64_t offset) {
  const double bytes = static_cast<double>(offset - fromByte) /
                       static_cast<double>(std::max<std::int64_t>(1, toByte - fromByte));
  if (lengths.size() < 2 || bytes <= 0) return bytes;
  const double first = lengths.front().sectorsPerTrack;
  const double fall = first - lengths.back().sectorsPerTrack;
  if (fall <= 0) return bytes;
  // The length at `offset`, between the places around it.
  double length = lengths.back().sectorsPerTrack;
  for (std::size_t i = 1; i < lengths.size(); ++i) {
    const PlacedLength& before = lengths[i - 1];
    const PlacedLength& after = lengths[i];
    if (offset > after.offset) continue;
    if (offset <= before.offset) {
      length = before.sectorsPerTrack;
    } else {
      // Here `offset` lies after `before` and not beyond `after`, so the divisor is positive.
      const double share = static_cast<double>(offset - before.offset) /
                           static_cast<double>(after.offset - before.offset);
      length = before.sectorsPerTrack + share * (after.sectorsPerTrack - before.sectorsPerTrack);
    }
    break;
  }
  // With lengths 1000, 900 and 500 at bytes 0, 50 and 100 of a 100-byte range, offset 50 gives 0.5
  // by bytes but 100 / 500 = 0.2 by fall, so 0.2.
  return std::min(bytes, std::clamp((first - length) / fall, 0.0, 1.0));
}

}  // namespace qv
