// Zones whose heads each have a track length of their own (adaptive
// formatting): the tracks of a cylinder follow one another head by head, so
// the track starts repeat after a cylinder, the sum of the heads' lengths.
// Lengths are given one per head, in the order of consecutive tracks; a
// pattern of one length is an ordinary zone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estimate/zone_boundary.h"

namespace qv {

// The sectors of a cylinder.
std::int64_t CylinderLength(const std::vector<int>& lengths);
// The heads' mean track length.
double MeanLength(const std::vector<int>& lengths);

// True when the two give the same tracks from some track on: one pattern
// begun at another head.
bool SameHeadLengths(const std::vector<int>& a, const std::vector<int>& b);

// "2279/2188"
std::string HeadLengthsText(const std::vector<int>& lengths);

// The windows of the reads of a strided probe (read i at sector first +
// i x step, the first `skip` left out) slower than `slowMs`: where heads'
// lengths differ much, the reads within a track of one head stand apart
// from those of another as well, and only a switch is that slow.
std::vector<TrackWindow> SlowWindows(const double* ms, int count, int skip,
                                     std::int64_t first, std::int64_t step,
                                     double slowMs);

// The median distance between consecutive windows' ends: near the mean
// track length where each window holds one track start; 0 with fewer than
// three windows.
std::int64_t MedianSpacing(const std::vector<TrackWindow>& windows);

// How many windows one track start and the pattern fit at once.
int HeadWindowsFitting(const std::vector<TrackWindow>& windows,
                       const std::vector<int>& lengths);

// The lengths in the order of the heads, from a track start `start` of the
// track that lengths[0] is the length of and the first sector of a cylinder
// `cylinderStart`; empty when the start lies at none of the cylinder's
// track starts.
std::vector<int> InHeadOrder(const std::vector<int>& lengths, std::int64_t start,
                             std::int64_t cylinderStart);

// The boundary in [from, to] between tracks of the pattern `outer` and of
// `inner`, each begun at any head, that the most windows fit; a zone ends
// with its cylinder's last track and the next begins with its first, so
// the fit also puts each pattern in the order of its heads
// (*outerOrdered, *innerOrdered). Ambiguous as well when another order fits
// as many windows at another boundary: a head whose length does not change
// leaves open whether its track at the boundary is the outer zone's last or
// the inner one's first. A zone holds whole cylinders: where the first
// sector of one of the outer zone's cylinders is known (`cylinderStart`,
// -1: not), `outer` is taken in the order of its heads and the boundary
// lies a whole number of its cylinders from there: `cylinderSectors` each
// where `outer` repeats after several (0: the sum of `outer`).
BoundaryFit FitHeadBoundary(const std::vector<TrackWindow>& windows,
                            const std::vector<int>& outer,
                            const std::vector<int>& inner, std::int64_t from,
                            std::int64_t to, std::int64_t cylinderStart,
                            std::vector<int>* outerOrdered,
                            std::vector<int>* innerOrdered,
                            std::int64_t cylinderSectors = 0);

// What the places inside a zone make of its heads' lengths `zone` (one
// length: an ordinary zone): `places` holds what each place pinned down,
// each head's lengths or one length (empty: nothing). Lengths that a place
// pinned down otherwise contradict them; heads of their own lengths that a
// place could not pin down, or on a disk whose heads have lengths of their
// own (`headsOnDisk`) one length that no place pinned down, leave them
// unknown.
enum class HeadsEvidence { kAgrees, kUnknown, kContradicted };
HeadsEvidence JudgeHeads(const std::vector<int>& zone,
                         const std::vector<std::vector<int>>& places, bool headsOnDisk);

}  // namespace qv
