// Opening physical drives, unbuffered single-sector reads and the drive's
// capacity. Plain functions without state; every caller closes what it opens
// with CloseDrive().
#pragma once

#include <cstdint>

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

// Positions at `offset` bytes from the start of the drive and reads one
// 512-byte sector into `buffer`. A negative offset is refused: false, and
// nothing is read.
bool ReadSectorAt(DeviceHandle device, std::int64_t offset, void* buffer);

// READ CAPACITY(10) through the pass-through: last block address + 1, or 0
// after printing "DeviceIoControlに失敗 %d" when the call fails.
std::uint64_t ReadCapacitySectors(DeviceHandle device);

// The drive's size in 512-byte sectors, asked anew on every call; 0 when the
// drive cannot be opened or does not answer.
std::uint64_t GetDriveSectorCount(int drive);

}  // namespace qv
