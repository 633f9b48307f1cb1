#include "drive/physical_drive.h"

#include <cstdio>
#include <optional>

#include "drive/device_commands.h"
#include "platform/block_layouts.h"
#include "platform/byte_order.h"
#include "platform/diagnostics.h"

namespace qv {

namespace {

constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;
constexpr std::uint32_t kUnbuffered = kOpenWriteThrough | kOpenNoBuffering;
constexpr std::uint32_t kLengthReplyBytes = 8;
constexpr std::uint64_t kLargestOffset = 0x7FFFFFFFFFFFFFFFull;

void FormatDrivePath(char (&path)[260], int drive) {
  std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", drive);
}

// A physical block of a whole power of two of logical ones, up to 1 MiB.
bool IsPhysicalBlock(std::uint32_t logical, std::uint32_t physical) {
  return physical >= logical && physical <= (1u << 20) &&
         (physical & (physical - 1)) == 0;
}

// Whether a failed pass-through prints its diagnostic: the capacity
// questions do; a probe that only needs the block length asks quietly.
enum class Failures { kReported, kQuiet };

void ReportPassThroughFailure(Failures failures, std::uint32_t error) {
  if (failures == Failures::kReported) {
    PrintDiagnostic("DeviceIoControlに失敗 %d", static_cast<int>(error));
  }
}

// One READ CAPACITY, sent again once after a UNIT ATTENTION. A refused
// command and an answer that says nothing usable are the same failure; the
// latter has no system error of its own and reports the device's.
std::optional<CapacityAnswer> AskCapacity(DeviceHandle device,
                                          CapacityCommand command,
                                          Failures failures) {
  unsigned char data[kCapacityAnswerBytes];
  DeviceCommand request = BuildCapacityCommand(command, data);
  if (!SendDriveCommand(device, request)) {
    ReportPassThroughFailure(failures, Os().LastError());
    return std::nullopt;
  }
  const std::optional<CapacityAnswer> answer = ParseCapacityAnswer(command, request);
  if (!answer) ReportPassThroughFailure(failures, kErrorIoDevice);
  return answer;
}

std::uint64_t ReadCapacity(DeviceHandle device, std::uint32_t* blockBytes,
                           Failures failures) {
  std::optional<CapacityAnswer> answer =
      AskCapacity(device, CapacityCommand::kReadCapacity10, failures);
  if (answer && answer->lastBlock == kSaturatedLastBlock) {
    answer = AskCapacity(device, CapacityCommand::kReadCapacity16, failures);
  }
  if (!answer) return 0;
  const DriveCapacity capacity = CapacityOf(*answer);
  *blockBytes = capacity.blockBytes;
  return capacity.sectors;
}

// The disk-length query, which needs no pass-through; its blocks are taken
// to be 512 bytes, and a length that is no whole number of them is refused.
DriveCapacity QueryDiskLength(DeviceHandle device) {
  unsigned char reply[kLengthReplyBytes] = {};
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlDiskLengthInfo, nullptr, 0, reply,
                          sizeof reply, &returned) ||
      returned != sizeof reply) {
    return {};
  }
  const std::uint64_t bytes = LoadLe64(reply);
  if (bytes % kSectorBytes != 0 || bytes > kLargestOffset) return {};
  return {bytes / kSectorBytes, kSectorBytes};
}

// The system's own word on the size and the logical block, for a drive
// that answers no READ CAPACITY: the drive geometry, else the disk length.
DriveCapacity QuerySystemCapacity(DeviceHandle device) {
  // Room for the partition and detection data that may follow.
  alignas(8) unsigned char geometry[256] = {};
  std::uint32_t returned = 0;
  if (Os().DeviceControl(device, kControlDriveGeometry, nullptr, 0, geometry,
                         sizeof geometry, &returned) &&
      returned >= kGeometryDiskSize + 8) {
    const std::uint32_t block = LoadLe32(geometry + kGeometryBytesPerSector);
    const std::uint64_t bytes = LoadLe64(geometry + kGeometryDiskSize);
    if (IsUsableBlockLength(block) && bytes > 0 && bytes % block == 0 &&
        bytes <= kLargestOffset) {
      return {bytes / kSectorBytes, block};
    }
  }
  return QueryDiskLength(device);
}

DriveCapacity AskDriveCapacity(int drive, Failures failures) {
  char path[260];
  FormatDrivePath(path, drive);
  // Windows wants write access on the handle for the pass-through; the Linux
  // layer opens read-only whatever is asked.
  DeviceHandle device = Os().OpenDevice(path, kAccessRead | kAccessWrite,
                                        kShareBoth, kUnbuffered);
  DriveCapacity capacity;
  if (device != kInvalidDevice) {
    capacity.sectors = ReadCapacity(device, &capacity.blockBytes, failures);
  } else {
    // Where write access is refused (a write-blocked port), the length
    // query still answers on a handle for reading.
    device = Os().OpenDevice(path, kAccessRead, kShareBoth, kUnbuffered);
    if (device == kInvalidDevice) return {};
  }
  if (capacity.sectors == 0) capacity = QuerySystemCapacity(device);
  Os().CloseDevice(device);
  return capacity;
}

// The alignment property; its offset must be whole logical blocks.
std::optional<DriveBlocks> QueryAlignment(DeviceHandle device) {
  unsigned char query[12] = {};
  StoreLe32(query, kAlignmentProperty);
  alignas(8) unsigned char reply[kAlignmentBytes] = {};
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlStorageQueryProperty, query,
                          sizeof query, reply, sizeof reply, &returned) ||
      returned < kAlignmentOffset + 4) {
    return std::nullopt;
  }
  DriveBlocks blocks;
  blocks.logicalBytes = LoadLe32(reply + kAlignmentLogical);
  blocks.physicalBytes = LoadLe32(reply + kAlignmentPhysical);
  const std::uint32_t offset = LoadLe32(reply + kAlignmentOffset);
  if (!IsUsableBlockLength(blocks.logicalBytes) ||
      !IsPhysicalBlock(blocks.logicalBytes, blocks.physicalBytes) ||
      offset % blocks.logicalBytes != 0 || offset >= blocks.physicalBytes) {
    return std::nullopt;
  }
  blocks.lowestAlignedBlock = offset / blocks.logicalBytes;
  return blocks;
}

std::optional<DriveBlocks> AskPhysicalBlock(DeviceHandle device) {
  const std::optional<CapacityAnswer> answer =
      AskCapacity(device, CapacityCommand::kReadCapacity16, Failures::kQuiet);
  if (!answer) return std::nullopt;
  DriveBlocks blocks;
  blocks.logicalBytes = answer->blockBytes;
  blocks.physicalBytes = answer->blockBytes << answer->physicalExponent;
  blocks.lowestAlignedBlock = answer->lowestAlignedBlock;
  if (!IsPhysicalBlock(blocks.logicalBytes, blocks.physicalBytes) ||
      blocks.lowestAlignedBlock >= 1u << answer->physicalExponent) {
    blocks.physicalBytes = blocks.logicalBytes;
    blocks.lowestAlignedBlock = 0;
  }
  return blocks;
}

}  // namespace

DeviceHandle OpenDriveForReading(int drive) {
  char path[260];
  FormatDrivePath(path, drive);
  return Os().OpenDevice(path, kAccessRead, kShareBoth, kUnbuffered);
}

void CloseDrive(DeviceHandle device) { Os().CloseDevice(device); }

void* AllocateSectorBuffer() { return Os().AllocatePages(kSectorBufferBytes); }

void ReleaseSectorBuffer(void* buffer) { Os().FreePages(buffer); }

bool ReadSectorAt(DeviceHandle device, std::int64_t offset, void* buffer,
                  std::uint32_t bytes) {
  // A negative offset would leave the read wherever the handle happened to
  // stand; refuse it so the caller sees a failed read instead.
  if (offset < 0) return false;
  std::int32_t high = static_cast<std::int32_t>(offset >> 32);
  // A refused position would leave the read at the previous one.
  if (!Os().SetDevicePosition(device, static_cast<std::int32_t>(offset), &high)) {
    return false;
  }
  std::uint32_t bytesRead = 0;
  return Os().ReadDevice(device, buffer, bytes, &bytesRead);
}

DriveCapacity GetDriveCapacity(int drive) {
  return AskDriveCapacity(drive, Failures::kReported);
}

std::uint32_t GetDriveBlockBytes(int drive) {
  return AskDriveCapacity(drive, Failures::kQuiet).blockBytes;
}

DriveBlocks GetDriveBlocks(int drive) {
  char path[260];
  FormatDrivePath(path, drive);
  DeviceHandle device = Os().OpenDevice(path, kAccessRead, kShareBoth, 0);
  if (device == kInvalidDevice) return {};
  std::optional<DriveBlocks> blocks = QueryAlignment(device);
  Os().CloseDevice(device);
  if (blocks) return *blocks;
  device = Os().OpenDevice(path, kAccessRead | kAccessWrite, kShareBoth,
                           kUnbuffered);
  if (device != kInvalidDevice) {
    blocks = AskPhysicalBlock(device);
    Os().CloseDevice(device);
    if (blocks) return *blocks;
  }
  const std::uint32_t logical = GetDriveBlockBytes(drive);
  return {logical, logical, 0};
}

std::uint64_t GetDriveSectorCount(int drive) {
  return GetDriveCapacity(drive).sectors;
}

}  // namespace qv
