// Drives that give each head a track length of its own pass the sectors of
// one track faster than those of the next, in the same turn: a strided
// probe then shows one within-track interval per head, each held by whole
// tracks of consecutive reads, a few per cent apart.
#pragma once

#include <vector>

namespace qv {

// The within-track intervals of heads other than `known` ones, each within
// `closeness` of its reads: intervals near the `mode` held by runs of
// consecutive reads that begin right after a slower read (a track
// crossing), as a head's tracks are. Empty on a drive whose heads share one
// track length.
std::vector<double> OtherHeadPaces(const double* ms, int count, double mode,
                                   const std::vector<double>& known,
                                   double closeness);

}  // namespace qv
