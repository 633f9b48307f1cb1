#include "platform/linux/scsi_pass_through.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/sg_io_command.h"
#include "platform/linux/windows_errors.h"
#include "platform/platform.h"
#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

constexpr std::uint32_t kMaxTimeoutSeconds = 0xFFFFFFFFu / 1000;
constexpr unsigned char kDataInFromDevice = 1;  // SCSI_IOCTL_DATA_IN

// ATA PASS-THROUGH (16) is a door to every ATA command; only IDENTIFY
// DEVICE as PIO data-in, data coming from the device, goes through it.
bool IsAtaIdentify(const unsigned char* cdb, unsigned length) {
  return length == kAtaPassThrough16Bytes &&
         (cdb[1] >> 1 & 0x0F) == kAtaProtocolPioDataIn &&
         (cdb[2] & kAtaTransferFromDevice) != 0 && (cdb[2] & 0x03) != 0 &&
         cdb[kAtaPassThroughCommand] == kAtaIdentifyDevice;
}

// Commands that only report on the device and change nothing on it.
bool IsReadOnlyCommand(const unsigned char* cdb, unsigned length) {
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x03:  // REQUEST SENSE
    case 0x12:  // INQUIRY, any page
    case 0x1A:  // MODE SENSE(6)
    case 0x25:  // READ CAPACITY(10)
    case 0x5A:  // MODE SENSE(10)
    case 0xA0:  // REPORT LUNS
      return true;
    case 0x9E:  // SERVICE ACTION IN(16): READ CAPACITY(16) only
      return length >= 2 && IsReadCapacity16(cdb);
    case kAtaPassThrough16:
      return IsAtaIdentify(cdb, length);
    default:
      return false;
  }
}

// A range of `bytes` at `offset` lies behind the header and inside `size`.
bool AreaFits(std::uint32_t offset, std::uint32_t bytes, std::uint32_t size) {
  if (bytes == 0) return true;
  return offset >= kPassThroughHeaderBytes &&
         static_cast<std::uint64_t>(offset) + bytes <= size;
}

// READ CAPACITY(10) or (16) from the block layer's size and logical block
// length, for devices without SCSI; (10) saturates at 0xFFFFFFFF as a disk
// does. False for other commands.
bool ReadCapacityFromBlockLayer(SystemCalls& calls, int fd,
                                const unsigned char* cdb, unsigned char* data,
                                std::uint32_t dataBytes,
                                std::uint32_t* transferred) {
  const bool ten = cdb[0] == kReadCapacity10;
  if (!ten && !IsReadCapacity16(cdb)) return false;
  std::uint64_t bytes = 0;
  if (calls.Ioctl(fd, BLKGETSIZE64, &bytes) < 0) return false;
  // A block device names its logical block length; one that does not is
  // read in 512-byte sectors, as it always was.
  int blockBytes = 0;
  if (calls.Ioctl(fd, BLKSSZGET, &blockBytes) < 0 || blockBytes <= 0) {
    blockBytes = 512;
  }
  const std::uint64_t blocks = bytes / static_cast<std::uint64_t>(blockBytes);
  if (blocks == 0) return false;
  unsigned char reply[kReadCapacity16Bytes] = {};
  std::uint32_t replyBytes = kReadCapacity16Bytes;
  if (ten) {
    StoreBe32(reply, static_cast<std::uint32_t>(
                         std::min<std::uint64_t>(blocks - 1, 0xFFFFFFFFu)));
    StoreBe32(reply + 4, static_cast<std::uint32_t>(blockBytes));
    replyBytes = kReadCapacity10Bytes;
  } else {
    StoreBe64(reply, blocks - 1);
    StoreBe32(reply + 8, static_cast<std::uint32_t>(blockBytes));
    replyBytes = std::min(replyBytes, LoadBe32(cdb + kAllocationLengthOffset));
  }
  *transferred = std::min(dataBytes, replyBytes);
  std::memcpy(data, reply, *transferred);
  return true;
}

}  // namespace

bool ScsiPassThrough(SystemCalls& calls, int fd, const void* in,
                     std::uint32_t inSize, void* out, std::uint32_t outSize,
                     std::uint32_t* bytesReturned, std::uint32_t* error) {
  if (in == nullptr || out == nullptr || inSize < kPassThroughHeaderBytes ||
      outSize < kPassThroughHeaderBytes) {
    *error = kErrorInvalidParameter;
    return false;
  }
  // Copied first: the output may overwrite the input.
  unsigned char header[kPassThroughHeaderBytes];
  std::memcpy(header, in, sizeof header);
  const unsigned length = header[kPassThroughLength] |
                          header[kPassThroughLength + 1] << 8;
  const unsigned cdbLength = header[kPassThroughCdbLength];
  const unsigned senseBytes = header[kPassThroughSenseLength];
  const std::uint32_t dataBytes = LoadLe32(header + kPassThroughTransferLength);
  const std::uint32_t dataOffset = LoadLe32(header + kPassThroughDataOffset);
  const std::uint32_t senseOffset = LoadLe32(header + kPassThroughSenseOffset);
  const unsigned char* cdb = header + kPassThroughCdb;
  if (length != kPassThroughHeaderBytes || cdbLength < 1 || cdbLength > 16 ||
      !AreaFits(dataOffset, dataBytes, outSize) ||
      !AreaFits(senseOffset, senseBytes, outSize)) {
    *error = kErrorInvalidParameter;
    return false;
  }
  const bool fromDevice = header[kPassThroughDataIn] == kDataInFromDevice;
  if ((dataBytes > 0 && !fromDevice) || !IsReadOnlyCommand(cdb, cdbLength)) {
    *error = kErrorAccessDenied;
    return false;
  }

  auto* area = static_cast<unsigned char*>(out);
  std::memmove(area, header, sizeof header);
  ScsiCommand command;
  command.cdb = cdb;
  command.cdbLength = cdbLength;
  command.data = area + dataOffset;
  command.dataBytes = dataBytes;
  command.sense = area + senseOffset;
  command.senseBytes = senseBytes;
  command.timeoutMs =
      std::min(LoadLe32(header + kPassThroughTimeout), kMaxTimeoutSeconds) * 1000;
  ScsiReply reply;
  if (!SendScsiCommand(calls, fd, command, &reply, error)) {
    if (!fromDevice ||
        !ReadCapacityFromBlockLayer(calls, fd, cdb, area + dataOffset,
                                    dataBytes, &reply.transferred)) {
      return false;
    }
  }
  area[kPassThroughScsiStatus] = reply.status;
  area[kPassThroughSenseLength] = static_cast<unsigned char>(reply.senseWritten);
  StoreLe32(area + kPassThroughTransferLength, reply.transferred);
  if (bytesReturned != nullptr) {
    *bytesReturned = reply.transferred > 0 ? dataOffset + reply.transferred
                                           : kPassThroughHeaderBytes;
  }
  return true;
}

}  // namespace qv
