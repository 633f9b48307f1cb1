// The zone table from the places and boundaries, each zone graded by
// its evidence, and where the track starts of each lie.
#include "estimate/profiler.h"

#include "estimate/zone_head_order.h"

namespace qv::profiling {

// True when a place pinned a track of `spt` sectors down.
static bool Pinned(const std::vector<ProfilePlace>& places, int spt) {
  return std::any_of(places.begin(), places.end(), [&](const ProfilePlace& p) {
    return Pinned(p) && p.period.sectorsPerTrack == spt;
  });
}

// What the places inside a zone of one length made of its tracks' paces:
// one that saw paces of their own outweighs any number that saw one.
static TrackPaces PacesWithin(const std::vector<ProfilePlace>& places,
                              const ProfileZone& zone, std::int64_t blockBytes) {
  TrackPaces worst = TrackPaces::kOneLength;
  if (!zone.headSectorsPerTrack.empty()) return worst;
  for (const ProfilePlace& p : places) {
    const std::int64_t b = p.offset / blockBytes;
    if (!p.exact || b < zone.firstBlock || b > zone.lastBlock) continue;
    if (p.paces == TrackPaces::kHeadsDiffer) return p.paces;
    if (p.paces == TrackPaces::kUnknown) worst = p.paces;
  }
  return worst;
}

// Each head's length in a zone of one length pinned down to the block,
// where the places inside whose tracks' paces told them agree, in the
// order of the heads from the zone's first track, a cylinder's; empty
// otherwise.
static std::vector<int> PacedHeadsWithin(const std::vector<ProfilePlace>& places,
                                         const ProfileZone& zone, std::int64_t blockBytes,
                                         std::int64_t logicalSectors,
                                         std::int64_t blockSectors) {
  std::vector<std::vector<int>> told;
  std::int64_t start = -1;
  for (const ProfilePlace& p : places) {
    const std::int64_t b = p.offset / blockBytes;
    if (!p.exact || p.pacedHeads.empty() || b < zone.firstBlock || b > zone.lastBlock) {
      continue;
    }
    told.push_back(p.pacedHeads);
    if (start < 0) start = p.trackStart;
  }
  const std::vector<int> heads = AgreedHeads(told, zone.sectorsPerTrack);
  if (heads.empty()) return {};
  // Both the start and the zone's first sector are known to the block.
  return InZoneOrder(heads, start, zone.firstBlock * logicalSectors,
                     2 * blockSectors);
}

void Profiler::Zones() {
  std::vector<ProfilePlace> all = r_.places;
  all.insert(all.end(), found_.begin(), found_.end());
  std::sort(boundaries_.begin(), boundaries_.end(),
            [](const Boundary& x, const Boundary& y) { return x.sector < y.sector; });
  int firstSpt = 0;
  std::vector<int> firstHeads;
  bool firstOrdered = true;
  bool anyExact = false;
  bool anyHeads = false;
  for (const ProfilePlace& p : r_.places) anyExact = anyExact || Pinned(p);
  for (const ProfilePlace& p : all) anyHeads = anyHeads || !p.headSectorsPerTrack.empty();
  for (const ProfilePlace& p : r_.places) {
    if (p.period.fits() && (Pinned(p) || !anyExact)) {
      firstSpt = p.period.sectorsPerTrack;
      firstHeads = p.headSectorsPerTrack;
      // The disk's first track is its first head's; from elsewhere, the
      // boundary after the zone tells which head its last track is.
      std::vector<int> ordered =
          r_.fromByte == 0 && !firstHeads.empty() ? InHeadOrder(firstHeads, p.trackStart, 0)
                                                  : std::vector<int>{};
      if (ordered.empty() && !boundaries_.empty() && !boundaries_[0].ambiguous &&
          SameHeadLengths(boundaries_[0].outerHeads, firstHeads)) {
        ordered = boundaries_[0].outerHeads;
      }
      if (!ordered.empty()) firstHeads = ordered;
      firstOrdered = firstHeads.empty() || !ordered.empty();
      break;
    }
  }
  if (firstSpt == 0) return;
  const std::int64_t block = LogicalSectors();
  const std::int64_t lastBlock = r_.toByte / r_.blockBytes - 1;
  for (std::size_t z = 0; z <= boundaries_.size(); ++z) {
    ProfileZone zone;
    zone.firstBlock = z == 0 ? r_.fromByte / r_.blockBytes
                             : boundaries_[z - 1].sector / block;
    zone.lastBlock = z == boundaries_.size()
                         ? lastBlock
                         : boundaries_[z].sector / block - 1;
    zone.sectorsPerTrack = z == 0 ? firstSpt : boundaries_[z - 1].inner;
    zone.headSectorsPerTrack = z == 0 ? firstHeads : boundaries_[z - 1].innerHeads;
    if (zone.lastBlock < zone.firstBlock) continue;
    // A fit that left the inner heads' order open: the places inside tell it.
    if (z > 0 && boundaries_[z - 1].ambiguous && zone.headSectorsPerTrack.size() > 1) {
      std::vector<std::vector<int>> met;
      std::vector<std::int64_t> starts;
      for (const ProfilePlace& p : all) {
        const std::int64_t b = p.offset / r_.blockBytes;
        if (b < zone.firstBlock || b > zone.lastBlock || p.trackStart < 0 ||
            !SameHeadLengths(p.headSectorsPerTrack, zone.headSectorsPerTrack)) {
          continue;
        }
        met.push_back(p.headSectorsPerTrack);
        starts.push_back(p.trackStart);
      }
      const std::vector<int> ordered =
          HeadOrderFromPlaces(met, starts, zone.firstBlock * LogicalSectors());
      if (!ordered.empty()) zone.headSectorsPerTrack = ordered;
    }
    if (zone.headSectorsPerTrack.empty()) {
      zone.headSectorsPerTrack = PacedHeadsWithin(all, zone, r_.blockBytes,
                                                  LogicalSectors(), BlockSectors());
    }
    const std::vector<int> zoneHeads = zone.headSectorsPerTrack.empty()
                                           ? std::vector<int>{zone.sectorsPerTrack}
                                           : zone.headSectorsPerTrack;
    double rpmSum = 0;
    int measured = 0;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (!p.period.fits() || b < zone.firstBlock || b > zone.lastBlock) continue;
      rpmSum += p.period.rpm();
      ++measured;
    }
    // A place inside that fits a length well away from the zone's holds a
    // boundary that was never looked for; so may one that showed no rhythm
    // at all, where nothing was measured.
    bool contradicted = false;
    bool belied = false;  // a place inside whose rate belies its rhythm
    for (const ProfilePlace& p : r_.places) {
      const std::int64_t b = p.offset / r_.blockBytes;
      const bool within = b >= zone.firstBlock && b <= zone.lastBlock;
      const bool inside = p.period.fits() && within;
      zone.places += inside;
      belied = belied || (within && p.period.misfit == PeriodMisfit::kRateBelies);
      contradicted = contradicted || (within && !p.period.fits()) ||
                     (inside && std::abs(p.period.sectorsPerTrack - zone.sectorsPerTrack) >
                                    kNearLengthShare * zone.sectorsPerTrack);
    }
    std::vector<std::vector<int>> pinned;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (p.period.fits() && b >= zone.firstBlock && b <= zone.lastBlock) {
        pinned.push_back(!p.pacedHeads.empty() ? p.pacedHeads
                         : Pinned(p)           ? HeadsOf(p)
                                               : std::vector<int>{});
      }
    }
    const HeadsEvidence heads = JudgeHeads(zoneHeads, pinned, anyHeads);
    const TrackPaces paces = PacesWithin(all, zone, r_.blockBytes);
    contradicted = contradicted || heads == HeadsEvidence::kContradicted;
    std::int64_t trackStart = -1;
    for (const ProfilePlace& p : all) {
      const std::int64_t b = p.offset / r_.blockBytes;
      if (p.exact && p.period.sectorsPerTrack == zone.sectorsPerTrack &&
          b >= zone.firstBlock && b <= zone.lastBlock) {
        trackStart = p.trackStart;
      }
    }
    // Heads of lengths of their own: a place's track start and its heads'
    // lengths in the order met from there.
    std::vector<int> pattern;
    if (!zone.headSectorsPerTrack.empty()) {
      for (const ProfilePlace& p : all) {
        const std::int64_t b = p.offset / r_.blockBytes;
        if (!p.headSectorsPerTrack.empty() && b >= zone.firstBlock && b <= zone.lastBlock) {
          trackStart = p.trackStart;
          pattern = p.headSectorsPerTrack;
        }
      }
    }
    zone.rpm = measured > 0 ? rpmSum / measured : 60000 / periodMs_;
    // A cylinder's tracks pass one a turn: the heads' mean length a turn.
    zone.mediaMBps = zone.headSectorsPerTrack.empty()
                         ? zone.sectorsPerTrack * 512.0 * zone.rpm / 60 / 1e6
                         : MeanLength(zone.headSectorsPerTrack) * 512.0 * zone.rpm / 60 / 1e6;
    // A boundary that a share of its crossings contradict lies tracks away
    // from where the rest put it, as often as not.
    ZoneDoubt edgeDoubt = contradicted ? ZoneDoubt::kOpenBoundary : ZoneDoubt::kNone;
    for (std::size_t e : {z, z - 1}) {
      if (e >= boundaries_.size()) continue;
      const Boundary& edge = boundaries_[e];
      // Crossings fitted with a length a sector or two off fit a boundary a
      // track away as well: both lengths must have been pinned down.
      if (edge.windows == 0 || edge.open || !Pinned(all, edge.outer) ||
          !Pinned(all, edge.inner)) {
        edgeDoubt = ZoneDoubt::kOpenBoundary;
      } else if (edge.fitting < kLeastBoundaryFit * edge.windows &&
                 edgeDoubt == ZoneDoubt::kNone) {
        edgeDoubt = ZoneDoubt::kLooseBoundary;
      } else if (edge.ambiguous && edgeDoubt == ZoneDoubt::kNone) {
        edgeDoubt = ZoneDoubt::kTrackOfBoundary;
      }
    }
    // Places cut short by the budget leave the end of the range unvisited:
    // the last zone runs on to it over boundaries never looked for.
    if (z == boundaries_.size() && r_.places.back().offset < placesEnd_) {
      edgeDoubt = ZoneDoubt::kOpenBoundary;
    }
    // Track starts are pinned down to a read block: where the tracks need
    // not hold whole ones, each head's length is known to a block only.
    const bool toTheBlock =
        zoneHeads.size() > 1 && BlockSectors() > 1 && r_.readBytes <= r_.blockBytes;
    zone.doubt = belied                            ? ZoneDoubt::kRateBelied
                 : heads == HeadsEvidence::kUnknown ? ZoneDoubt::kPerHeadTracks
                 : paces == TrackPaces::kHeadsDiffer ? ZoneDoubt::kHeadsWithinBlock
                 : paces == TrackPaces::kUnknown  ? ZoneDoubt::kPacesUnread
                 : toTheBlock                     ? ZoneDoubt::kHeadsToTheBlock
                 : edgeDoubt != ZoneDoubt::kNone ? edgeDoubt
                 : z == 0 && !firstOrdered        ? ZoneDoubt::kHeadOrder
                 : measured == 0               ? ZoneDoubt::kUnmeasured
                 : zone.places < 2             ? ZoneDoubt::kOnePlace
                                               : ZoneDoubt::kNone;
    zone.certainty = zone.doubt == ZoneDoubt::kNone       ? ZoneCertainty::kHigh
                     : zone.doubt == ZoneDoubt::kOnePlace ? ZoneCertainty::kMedium
                                                          : ZoneCertainty::kLow;
    r_.zones.push_back(zone);
    zoneStarts_.push_back(trackStart);
    zonePatterns_.push_back(pattern);
  }
}

std::int64_t Profiler::TrackStartNear(std::int64_t offset, int* spt) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (std::size_t z = 0; z < r_.zones.size(); ++z) {
    const ProfileZone& zone = r_.zones[z];
    if (block < zone.firstBlock || block > zone.lastBlock || zoneStarts_[z] < 0) {
      continue;
    }
    const std::int64_t sector = offset / kSectorBytes;
    if (!zonePatterns_[z].empty()) {
      const HeadTrack t = CylinderTrackNear(zonePatterns_[z], zoneStarts_[z], sector,
                                            zone.firstBlock * LogicalSectors());
      *spt = t.length;
      return t.start * kSectorBytes;
    }
    const std::int64_t length = zone.sectorsPerTrack;
    std::int64_t start = zoneStarts_[z] + (sector - zoneStarts_[z]) / length * length;
    if (start < zoneStarts_[z] && sector < zoneStarts_[z]) start -= length;
    if (start < zone.firstBlock * LogicalSectors()) start += length;
    *spt = zone.sectorsPerTrack;
    return start * kSectorBytes;
  }
  return -1;
}

const ProfileZone& Profiler::ZoneAt(std::int64_t offset) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (const ProfileZone& z : r_.zones) {
    if (block >= z.firstBlock && block <= z.lastBlock) return z;
  }
  return r_.zones.back();
}

int Profiler::TrackAt(std::int64_t offset) const {
  const std::int64_t block = offset / r_.blockBytes;
  for (const ProfileZone& z : r_.zones) {
    if (block >= z.firstBlock && block <= z.lastBlock) return z.sectorsPerTrack;
  }
  return r_.zones.empty() ? 0 : r_.zones.back().sectorsPerTrack;
}

double Profiler::MeanTrack() const {
  double tracks = 0;
  for (const ProfileZone& z : r_.zones) {
    tracks += static_cast<double>(z.lastBlock - z.firstBlock + 1) * LogicalSectors() /
              z.sectorsPerTrack;
  }
  const double sectors = static_cast<double>(r_.toByte - r_.fromByte) / kSectorBytes;
  return tracks > 0 ? sectors / tracks : 1;
}

}  // namespace qv::profiling
