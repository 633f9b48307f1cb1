// Opening physical drives, unbuffered single-block reads and the drive's
// capacity. Plain functions without state; every caller closes what it opens
// with CloseDrive().
//
// Positions are counted in bytes and sizes in 512-byte sectors whatever the
// drive's logical block length; a drive with larger blocks is read one whole
// block at a time at offsets aligned to it (AlignToBlock, WholeBlocks).
#pragma once

#include <cstdint>

#include "drive/read_capacity.h"
#include "platform/platform.h"

namespace qv {

inline constexpr int kSectorBytes = 512;
inline constexpr std::uint32_t kSectorBufferBytes = 4194304;  // 4 MiB

// "\\.\PHYSICALDRIVE<n>", read access only, shared, unbuffered and
// write-through. kInvalidDevice on failure; reports nothing itself.
DeviceHandle OpenDriveForReading(int drive);
void CloseDrive(DeviceHandle device);

// The probes' 4 MiB page-aligned read buffer, or null.
void* AllocateSectorBuffer();
void ReleaseSectorBuffer(void* buffer);

// Positions at `offset` bytes from the start of the drive and reads `bytes`
// (one logical block) into `buffer`. A negative offset, or a position the
// platform refuses, fails the read: false, and nothing is read.
bool ReadSectorAt(DeviceHandle device, std::int64_t offset, void* buffer,
                  std::uint32_t bytes = kSectorBytes);

// The drive's size and logical block length, asked anew on every call: READ
// CAPACITY(10), or (16) when the drive has too many blocks for (10), on a
// handle with write access, each sent again once after a UNIT ATTENTION,
// printing "DeviceIoControlに失敗 %d" when a call fails or its answer is not
// usable; failing that, what the system says of the drive (its geometry:
// size and logical block; without one the disk length in 512-byte blocks),
// also on a handle for reading alone where write access is refused.
// Sectors 0 when the drive cannot be opened or does not answer.
DriveCapacity GetDriveCapacity(int drive);

// GetDriveCapacity(drive).blockBytes, asked without printing anything: for
// the probes that need the block length alone and never asked the capacity.
std::uint32_t GetDriveBlockBytes(int drive);

// A drive's blocks: the logical block every read is made of, the physical
// block the medium is written in (a power of two of logical ones), and the
// first logical block that starts a physical one.
struct DriveBlocks {
  std::uint32_t logicalBytes = 512;
  std::uint32_t physicalBytes = 512;
  std::uint32_t lowestAlignedBlock = 0;
};

// Asked without printing anything: the system's alignment property on a
// handle for reading, else READ CAPACITY(16) on one with write access, else
// the logical block of GetDriveCapacity() as the physical one too. The
// default value when the drive cannot be opened.
DriveBlocks GetDriveBlocks(int drive);

// GetDriveCapacity(drive).sectors.
std::uint64_t GetDriveSectorCount(int drive);

// `offset` moved back to the start of its block; `blockBytes` is a power of
// two.
inline std::int64_t AlignToBlock(std::int64_t offset, std::uint32_t blockBytes) {
  return offset & ~static_cast<std::int64_t>(blockBytes - 1);
}

// The whole number of blocks nearest to `bytes` (halves up), in bytes.
inline std::int64_t WholeBlocks(std::int64_t bytes, std::uint32_t blockBytes) {
  return (bytes + blockBytes / 2) / blockBytes * blockBytes;
}

}  // namespace qv
