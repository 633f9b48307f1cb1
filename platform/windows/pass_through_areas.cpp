/*
 * Turns a drive command into the buffer that a Windows pass-through call takes, and the buffer
 * after the call back into the command's answer. The caller builds the area, hands it to
 * DeviceIoControl as both input and output, and reads it back only when the call succeeded. Both
 * read functions clear the old answer before they fill in what the driver left.
 */
#include "platform/windows/pass_through_areas.h"

#include <cstddef>
#include <cstring>

#include "platform/rotation_layouts.h"
#include "platform/sense_layouts.h"

namespace qv {

namespace {

// Whole seconds, never 0 (which some drivers take as their own default).
ULONG TimeoutSeconds(std::uint32_t milliseconds) {
  // Rounds up: 1500 ms give 2499 / 1000 = 2 seconds, and 0 ms give 0, which becomes 1.
  const ULONG seconds = (milliseconds + 999) / 1000;
  return seconds > 0 ? seconds : 1;
}

std::uint32_t Residual(const DeviceCommand& command, ULONG transferred) {
  // The test keeps the unsigned difference from wrapping: 512 asked and 400 moved leave 112, 600
  // moved leave 0.
  return transferred < command.dataBytes ? command.dataBytes - transferred : 0;
}

}  // namespace

bool BuildScsiArea(const DeviceCommand& command, ScsiPassThroughArea* area,
                   DWORD* inSize, DWORD* outSize) {
  // These limits keep the copies into Cdb and out of the data area within bounds.
  if (command.dataBytes > kPassThroughDataRoom ||
      command.blockLength > sizeof area->header.Cdb) {
    return false;
  }
  std::memset(area, 0, sizeof *area);
  SCSI_PASS_THROUGH& h = area->header;
  h.Length = sizeof h;
  h.CdbLength = static_cast<UCHAR>(command.blockLength);
  h.SenseInfoLength = kSenseBytes;
  h.DataIn = command.dataBytes > 0 ? SCSI_IOCTL_DATA_IN
                                   : SCSI_IOCTL_DATA_UNSPECIFIED;
  h.DataTransferLength = command.dataBytes;
  h.TimeOutValue = TimeoutSeconds(command.timeoutMs);
  // Offsets from the start of the header, not pointers, since sense and data travel in the same
  // buffer.
  h.DataBufferOffset = offsetof(ScsiPassThroughArea, data);
  h.SenseInfoOffset = offsetof(ScsiPassThroughArea, sense);
  std::memcpy(h.Cdb, command.block, command.blockLength);
  *inSize = sizeof h;
  *outSize = offsetof(ScsiPassThroughArea, data) + command.dataBytes;
  return true;
}

void ReadScsiArea(const ScsiPassThroughArea& area, DeviceCommand& command) {
  ClearAnswer(command);
  const SCSI_PASS_THROUGH& h = area.header;
  command.status = h.ScsiStatus;
  // The driver may change this length to what it returned; the cap holds the copy to the length
  // asked for.
  command.senseLength = h.SenseInfoLength < kSenseBytes ? h.SenseInfoLength
                                                        : kSenseBytes;
  std::memcpy(command.sense, area.sense, command.senseLength);
  command.residual = Residual(command, h.DataTransferLength);
  if (command.dataBytes > 0) {
    std::memcpy(command.data, area.data, command.dataBytes);
  }
}

bool BuildAtaArea(const DeviceCommand& command, AtaPassThroughArea* area,
                  DWORD* size) {
  if (command.dataBytes > kPassThroughDataRoom ||
      command.blockLength != kAtaPassThrough16Bytes) {
    return false;
  }
  std::memset(area, 0, sizeof *area);
  ATA_PASS_THROUGH_EX& h = area->header;
  const unsigned char* cdb = command.block;
  h.Length = sizeof h;
  h.AtaFlags = ATA_FLAGS_DRDY_REQUIRED;
  if (command.dataBytes > 0) h.AtaFlags |= ATA_FLAGS_DATA_IN;
  h.DataTransferLength = command.dataBytes;
  h.TimeOutValue = TimeoutSeconds(command.timeoutMs);
  h.DataBufferOffset = offsetof(AtaPassThroughArea, data);
  // FEATURES, COUNT, LBA low, mid and high, DEVICE, COMMAND: the low bytes
  // of the block's fields.
  const unsigned fields[7] = {4, kAtaPassThroughCount, 8, 10, 12, 13,
                              kAtaPassThroughCommand};
  // Task file index i takes block byte fields[i]: byte 8, LBA low, goes to index 2.
  // PreviousTaskFile stays zero.
  for (int i = 0; i < 7; ++i) h.CurrentTaskFile[i] = cdb[fields[i]];
  *size = offsetof(AtaPassThroughArea, data) + command.dataBytes;
  return true;
}

void ReadAtaArea(const AtaPassThroughArea& area, DeviceCommand& command) {
  ClearAnswer(command);
  const ATA_PASS_THROUGH_EX& h = area.header;
  command.residual = Residual(command, h.DataTransferLength);
  if (command.dataBytes > 0) {
    std::memcpy(command.data, area.data, command.dataBytes);
  }
  const UCHAR* task = h.CurrentTaskFile;
  // The result registers come back in the request's order, with error in place of features and
  // status in place of command.
  if ((task[6] & kAtaStatusError) == 0) return;
  AtaRegisters registers;
  registers.error = task[0];
  registers.count = task[1];
  // Low, mid and high of 0x10, 0x02 and 0x01 give 0x010210.
  registers.lba = task[2] | task[3] << 8 | static_cast<std::uint64_t>(task[4]) << 16;
  registers.device = task[5];
  registers.status = task[6];
  AnswerAtaStatusSense(kSenseAbortedCommand, registers, command);
}

}  // namespace qv
