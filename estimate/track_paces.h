// Heads whose track lengths differ by less than a read block leave every
// track start where one length would put it, to the block. The reads
// within each track still tell them apart: a stride takes stride / length
// of a turn on the track it lies on, so on heads of their own lengths the
// reads of one track run at a pace of their own.
#pragma once

#include <vector>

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
// far apart. *errorMs (may be null): how far apart two tracks of one pace
// may still come out.
TrackPaces JudgeTrackPaces(const double* ms, int count, int skip, double modalMs,
                           double marginMs, double sectorMs, double* errorMs = nullptr);

// The mean read within each track of such a probe in turn, each read that
// stands apart beginning the next track; negative where a track held too
// few reads to tell.
std::vector<double> PacesByTrack(const double* ms, int count, int skip, double modalMs,
                                 double marginMs);

}  // namespace qv
