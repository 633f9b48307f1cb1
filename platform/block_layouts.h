// The byte layouts of the two answers in which the operating system tells
// a drive's block lengths, shared by the code that reads them (drive/) and
// the layers that write them (Linux, the simulated drive); Windows answers
// them itself:
// - kControlDriveGeometry (IOCTL_DISK_GET_DRIVE_GEOMETRY_EX): DISK_GEOMETRY
//   (Cylinders i64 @0, MediaType u32 @8, TracksPerCylinder u32 @12,
//   SectorsPerTrack u32 @16, BytesPerSector u32 @20), then DiskSize i64 @24;
//   40 bytes with its padded data area;
// - the StorageAccessAlignmentProperty of IOCTL_STORAGE_QUERY_PROPERTY:
//   STORAGE_ACCESS_ALIGNMENT_DESCRIPTOR (Version u32 @0, Size u32 @4,
//   BytesPerCacheLine @8, BytesOffsetForCacheAlignment @12,
//   BytesPerLogicalSector @16, BytesPerPhysicalSector @20,
//   BytesOffsetForSectorAlignment @24), 28 bytes.
#pragma once

#include <cstdint>

namespace qv {

inline constexpr std::uint32_t kGeometryBytes = 40;
inline constexpr std::uint32_t kGeometryBytesPerSector = 20;
inline constexpr std::uint32_t kGeometryDiskSize = 24;

inline constexpr std::uint32_t kAlignmentProperty = 6;
inline constexpr std::uint32_t kAlignmentBytes = 28;
inline constexpr std::uint32_t kAlignmentLogical = 16;
inline constexpr std::uint32_t kAlignmentPhysical = 20;
inline constexpr std::uint32_t kAlignmentOffset = 24;

// Writes the geometry of a disk of `diskBytes` in blocks of `blockBytes`
// (one track of one head per cylinder of 63 sectors, as a disk without its
// own geometry is shown) into `out`; returns the bytes written, 0 when it
// does not fit.
std::uint32_t BuildDriveGeometry(std::uint64_t diskBytes,
                                 std::uint32_t blockBytes, void* out,
                                 std::uint32_t outSize);

// Writes the alignment descriptor: logical and physical block lengths and
// the byte offset of the first aligned physical block. Returns the bytes
// written, 0 when it does not fit.
std::uint32_t BuildAlignmentDescriptor(std::uint32_t logicalBytes,
                                       std::uint32_t physicalBytes,
                                       std::uint32_t alignmentOffset, void* out,
                                       std::uint32_t outSize);

}  // namespace qv
