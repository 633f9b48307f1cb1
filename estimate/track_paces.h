// Heads whose track lengths differ by less than a read block leave every
// track start where one length would put it, to the block. The reads
// within each track still tell them apart: a stride takes stride / length
// of a turn on the track it lies on, so on heads of their own lengths the
// reads of one track run at a pace of their own.
#pragma once

namespace qv {

enum class TrackPaces {
  kOneLength,    // every track's reads run at one pace
  kHeadsDiffer,  // tracks run at paces of their own
  kUnknown       // too few tracks, or too much noise to tell
};

// The reads of a strided probe (the first `skip` left out): those within
// `marginMs` of `modalMs` run within a track, any other ends a run of them.
// `sectorMs`: how much a read's time changes with a sector more or less of
// track length; one length holds when no two tracks' paces can lie that
// far apart.
TrackPaces JudgeTrackPaces(const double* ms, int count, int skip, double modalMs,
                           double marginMs, double sectorMs);

}  // namespace qv
