// The longer of a place's two rate reads on a disk whose heads each have a
// track length of their own: each head's tracks stream at their own
// length's rate, so the difference of the two reads covers whole
// cylinders, every head alike.
#pragma once

#include <cstdint>
#include <vector>

namespace qv {

// The bytes of the longer read: `shortBytes` and the whole number of
// cylinders nearest to `longBytes` - `shortBytes`, one at least, rounded up
// to `blockBytes`; `longBytes` where not one cylinder fits within
// `mostBytes` (whole blocks).
std::int64_t CylinderRead(std::int64_t shortBytes, std::int64_t longBytes,
                          double cylinderBytes, std::int64_t mostBytes,
                          std::int64_t blockBytes);

// The bytes of one cylinder of heads of `lengths` (512-byte sectors) met
// between starts pinned down to blocks of `blockSectors`: a repetition of
// lengths that drift against the blocks holds several cylinders.
double CylinderBytes(const std::vector<int>& lengths, std::int64_t blockSectors);

}  // namespace qv
