/*
 * Fills caller-supplied buffers with the two drive-description structures, field by field at fixed
 * little-endian offsets, so the result does not depend on compiler padding or the host's byte
 * order. Both builders check the buffer first, zero the whole structure so that unset fields read
 * as 0, and return the length written.
 */
#include "platform/block_layouts.h"

#include <cstring>

#include "platform/byte_order.h"

namespace qv {

namespace {

constexpr std::uint32_t kFixedMedia = 12;  // FixedMedia of MEDIA_TYPE
constexpr std::uint32_t kSectorsPerTrack = 63;

}  // namespace

std::uint32_t BuildDriveGeometry(std::uint64_t diskBytes,
                                 std::uint32_t blockBytes, void* out,
                                 std::uint32_t outSize) {
  if (out == nullptr || outSize < kGeometryBytes || blockBytes == 0) return 0;
  auto* bytes = static_cast<unsigned char*>(out);
  std::memset(bytes, 0, kGeometryBytes);
  // Both divisions round down: 1 MiB in 512-byte blocks is 2048 sectors, hence 32 cylinders with
  // 32 sectors left over. The exact size survives only in the DiskSize field.
  StoreLe64(bytes, diskBytes / blockBytes / kSectorsPerTrack);
  StoreLe32(bytes + 8, kFixedMedia);
  StoreLe32(bytes + 12, 1);
  StoreLe32(bytes + 16, kSectorsPerTrack);
  StoreLe32(bytes + kGeometryBytesPerSector, blockBytes);
  StoreLe64(bytes + kGeometryDiskSize, diskBytes);
  return kGeometryBytes;
}

std::uint32_t BuildAlignmentDescriptor(std::uint32_t logicalBytes,
                                       std::uint32_t physicalBytes,
                                       std::uint32_t alignmentOffset, void* out,
                                       std::uint32_t outSize) {
  if (out == nullptr || outSize < kAlignmentBytes) return 0;
  auto* bytes = static_cast<unsigned char*>(out);
  std::memset(bytes, 0, kAlignmentBytes);
  StoreLe32(bytes, kAlignmentBytes);
  StoreLe32(bytes + 4, kAlignmentBytes);
  StoreLe32(bytes + kAlignmentLogical, logicalBytes);
  StoreLe32(bytes + kAlignmentPhysical, physicalBytes);
  StoreLe32(bytes + kAlignmentOffset, alignmentOffset);
  return kAlignmentBytes;
}

}  // namespace qv
