#include "drive/physical_drive.h"

#include <cstdio>
#include <optional>

#include "platform/byte_order.h"
#include "platform/diagnostics.h"

namespace qv {

namespace {

constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;
constexpr std::uint32_t kUnbuffered = kOpenWriteThrough | kOpenNoBuffering;
constexpr std::uint32_t kLengthReplyBytes = 8;

void FormatDrivePath(char (&path)[260], int drive) {
  std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", drive);
}

// Whether a failed pass-through prints its diagnostic: the capacity
// questions do; a probe that only needs the block length asks quietly.
enum class Failures { kReported, kQuiet };

void ReportPassThroughFailure(Failures failures, std::uint32_t error) {
  if (failures == Failures::kReported) {
    PrintDiagnostic("DeviceIoControlに失敗 %d", static_cast<int>(error));
  }
}

// One READ CAPACITY through the pass-through. A refused call and an answer
// that says nothing usable are the same failure; the latter has no system
// error of its own and reports the device's.
std::optional<CapacityAnswer> AskCapacity(DeviceHandle device,
                                          CapacityCommand command,
                                          Failures failures) {
  unsigned char area[kRequestAreaBytes];
  BuildCapacityRequest(command, area);
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlScsiPassThrough, area,
                          kRequestHeaderBytes, area,
                          CapacityRequestOutputBytes(command), &returned)) {
    ReportPassThroughFailure(failures, Os().LastError());
    return std::nullopt;
  }
  const std::optional<CapacityAnswer> answer = ParseCapacityAnswer(command, area);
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
  if (bytes % kSectorBytes != 0 || bytes > 0x7FFFFFFFFFFFFFFFull) return {};
  return {bytes / kSectorBytes, kSectorBytes};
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
  if (capacity.sectors == 0) capacity = QueryDiskLength(device);
  Os().CloseDevice(device);
  return capacity;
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
  Os().SetDevicePosition(device, static_cast<std::int32_t>(offset), &high);
  std::uint32_t bytesRead = 0;
  return Os().ReadDevice(device, buffer, bytes, &bytesRead);
}

DriveCapacity GetDriveCapacity(int drive) {
  return AskDriveCapacity(drive, Failures::kReported);
}

std::uint64_t GetDriveSectorCount(int drive) {
  return GetDriveCapacity(drive).sectors;
}

}  // namespace qv
