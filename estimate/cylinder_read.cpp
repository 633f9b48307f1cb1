/*
 * Extends a shorter read by whole cylinders and rounds it up to blocks, with the cylinder size
 * worked out from the heads' track lengths.
 */
#include "estimate/cylinder_read.h"

#include <algorithm>
#include <cmath>

#include "estimate/head_block_period.h"
#include "estimate/head_tracks.h"

namespace qv {

std::int64_t CylinderRead(std::int64_t shortBytes, std::int64_t longBytes,
                          double cylinderBytes, std::int64_t mostBytes,
                          std::int64_t blockBytes) {
  const auto end = [&](double cylinders) {
    const auto bytes = static_cast<std::int64_t>(
        std::ceil(static_cast<double>(shortBytes) + cylinders * cylinderBytes));
    return (bytes + blockBytes - 1) / blockBytes * blockBytes;
  };
  // With 1000 short, 3600 long, cylinders of 1000 and blocks of 512, 2.6 rounds to 3 and ends at
  // 4096; a limit of 3584 drops it to 2, so 3072.
  double cylinders = std::max(
      1.0, std::round(static_cast<double>(longBytes - shortBytes) / cylinderBytes));
  while (cylinders > 1 && end(cylinders) > mostBytes) --cylinders;
  return end(cylinders) <= mostBytes ? end(cylinders) : longBytes;
}

double CylinderBytes(const std::vector<int>& lengths, std::int64_t blockSectors) {
  return static_cast<double>(CylinderLength(lengths)) * 512.0 /
         static_cast<double>(CylindersOf(lengths, blockSectors));
}

}  // namespace qv
