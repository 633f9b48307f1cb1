#include "drive/physical_drive.h"

#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/diagnostics.h"

namespace qv {

namespace {

constexpr std::uint32_t kShareBoth = kShareRead | kShareWrite;
constexpr std::uint32_t kUnbuffered = kOpenWriteThrough | kOpenNoBuffering;

// The read-capacity request area: the 44-byte pass-through header, 4 bytes of
// filler, 32 bytes of sense area and the 512-byte data area.
constexpr std::size_t kRequestAreaBytes = 592;
constexpr std::uint32_t kHeaderBytes = 44;
constexpr std::uint32_t kSenseOffset = 48;
constexpr std::uint32_t kDataOffset = 80;
constexpr std::uint32_t kReplyBytes = 8;
constexpr unsigned char kReadCapacity10 = 0x25;

void FormatDrivePath(char (&path)[260], int drive) {
  std::snprintf(path, sizeof path, "\\\\.\\PHYSICALDRIVE%d", drive);
}

// The 32-bit SCSI_PASS_THROUGH header for READ CAPACITY(10).
void BuildReadCapacityRequest(unsigned char* area) {
  std::memset(area, 0, kRequestAreaBytes);
  StoreLe16(area + 0, kHeaderBytes);  // Length
  area[6] = 10;                       // CdbLength
  area[7] = 24;                       // SenseInfoLength
  area[8] = 1;                        // DataIn: from the device
  StoreLe32(area + 12, kReplyBytes);  // DataTransferLength
  StoreLe32(area + 16, 5);            // TimeOutValue, seconds
  StoreLe32(area + 20, kDataOffset);  // DataBufferOffset
  StoreLe32(area + 24, kSenseOffset); // SenseInfoOffset
  area[28] = kReadCapacity10;         // Cdb[0]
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

bool ReadSectorAt(DeviceHandle device, std::int64_t offset, void* buffer) {
  // A negative offset would leave the read wherever the handle happened to
  // stand; refuse it so the caller sees a failed read instead.
  if (offset < 0) return false;
  std::int32_t high = static_cast<std::int32_t>(offset >> 32);
  Os().SetDevicePosition(device, static_cast<std::int32_t>(offset), &high);
  std::uint32_t bytesRead = 0;
  return Os().ReadDevice(device, buffer, kSectorBytes, &bytesRead);
}

std::uint64_t ReadCapacitySectors(DeviceHandle device) {
  unsigned char area[kRequestAreaBytes];
  BuildReadCapacityRequest(area);
  std::uint32_t returned = 0;
  if (!Os().DeviceControl(device, kControlScsiPassThrough, area, kHeaderBytes,
                          area, kDataOffset + kReplyBytes, &returned)) {
    PrintDiagnostic("DeviceIoControlに失敗 %d", static_cast<int>(Os().LastError()));
    return 0;
  }
  const unsigned char* reply = area + kDataOffset;
  const std::uint32_t lastBlock = LoadBe32(reply);
  return static_cast<std::uint64_t>(lastBlock) + 1;
}

std::uint64_t GetDriveSectorCount(int drive) {
  char path[260];
  FormatDrivePath(path, drive);
  // Windows wants write access on the handle for the pass-through; the Linux
  // layer opens read-only whatever is asked.
  const DeviceHandle device = Os().OpenDevice(
      path, kAccessRead | kAccessWrite, kShareBoth, kUnbuffered);
  if (device == kInvalidDevice) return 0;
  const std::uint64_t count = ReadCapacitySectors(device);
  Os().CloseDevice(device);
  return count;
}

}  // namespace qv
