// The time before a read where a read-ahead that goes on after a read
// answers the blocks right after it at once. A read-ahead runs forward: a
// read of a track's first block after a lead near the track's end lies
// behind the lead, and only the platter brings it, as soon after the lead
// as a read `u` blocks after it on a track. Until the prefetch reaches the
// track's end the heads stay on the track; a read that finds them switched
// already waits a turn too, and it arrives only sooner than the time before
// a read: where the reads start to be caught is still that time.
#include "estimate/profiler.h"

#include <memory>

namespace qv::profiling {

UnitTime Profiler::BehindLead(int* spt) {
  const std::uint32_t bytes = device_.blockBytes();
  // Two tracks far apart in turn, of the first zone whose track starts are
  // known, one length for every head: a prefetch after one's reads never
  // holds the other's lead, which it would answer later than its passage.
  for (std::size_t z = 0; z < r_.zones.size(); ++z) {
    const ProfileZone& zone = r_.zones[z];
    if (zone.certainty == ZoneCertainty::kLow || zoneStarts_[z] < 0 ||
        !zonePatterns_[z].empty() || zone.sectorsPerTrack % BlockSectors() != 0) {
      continue;
    }
    const std::int64_t track = static_cast<std::int64_t>(zone.sectorsPerTrack) * kSectorBytes;
    int length = 0;
    const std::int64_t a = TrackStartNear(zone.firstBlock * r_.blockBytes + track, &length);
    const std::int64_t b = a + (kAwayBytes + track - 1) / track * track;
    if (b + track > std::min(r_.toByte, (zone.lastBlock + 1) * r_.blockBytes)) continue;
    const int units = static_cast<int>(length / BlockSectors());
    const std::int64_t far = FarFrom(a, b + track, segments_ - 1);
    auto turn = std::make_shared<int>(0);
    *spt = length;
    behindReads_.clear();
    behindReads_.reserve(1024);
    return [this, a, b, units, far, bytes, turn](int u) {
      if (u < 1 || u >= units) return -1.0;
      if (segments_ > 1 && !FarReads(far, segments_ - 1)) return -1.0;
      const std::int64_t first = (*turn)++ % 2 == 0 ? a : b;
      const double ms =
          After(first + static_cast<std::int64_t>(units - u) * bytes, first, bytes);
      behindReads_.push_back({u, ms});
      return ms;
    };
  }
  return {};
}

}  // namespace qv::profiling
