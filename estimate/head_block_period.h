// On a disk of blocks longer than a sector, track starts are pinned down
// to the block: where a cylinder is no whole number of blocks, the lengths
// met between one head's starts take two values a block apart, and those
// of the heads repeat only once the cylinders' drift against the blocks
// comes round, after as many cylinders as that takes. A probe too short to
// see that repetition twice still tells it: each head's lengths stay
// within a block from cylinder to cylinder, and the repetition's sectors
// give a cylinder whose drift comes round after just as many.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// The fewest heads (2 or more) whose tracks' lengths stay within `block`
// sectors of those a cylinder before, each of `lengths` (between
// consecutive starts) followed by a cylinder at least once, where they are
// not all within a block of one another; 0: none.
std::size_t HeadsWithinBlock(const std::vector<std::int64_t>& lengths, std::int64_t block);

// The tracks after which `lengths` (whole blocks each) repeat exactly, seen
// once whole and for a cylinder more: HeadsWithinBlock's heads times the
// cylinders that the drift of the cylinder they give takes to come round;
// 0: none.
std::size_t BlockDriftPeriod(const std::vector<std::int64_t>& lengths, std::int64_t block);

// The cylinders that one repetition of heads' lengths `lengths` holds: more
// than one where they drift against the blocks.
std::size_t CylindersOf(const std::vector<int>& lengths, std::int64_t block);

}  // namespace qv
