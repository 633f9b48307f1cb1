/*
 * Routes a drive command to whichever part can answer it and encodes the READ CAPACITY replies.
 * AnswerCommand clears the previous answer, then tries the ATA port, the rotation commands and the
 * capacity commands in that order. A CHECK CONDITION counts as a completed call and returns 0,
 * with the trouble told in the sense data.
 */
#include "platform/sim/scsi_pass_through.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/capacity_layouts.h"
#include "platform/platform.h"
#include "platform/sense_layouts.h"
#include "platform/sim/rotation_answers.h"

namespace qv::sim {

namespace {

// The answer's bytes for a known, well-formed command; 0 for any other.
std::uint32_t CapacityReply(const CapacityReport& report,
                            const DeviceCommand& command, unsigned char* data) {
  const unsigned char* cdb = command.block;
  if (cdb[0] == kReadCapacity10 && command.blockLength == 10 &&
      command.dataBytes >= kReadCapacity10Bytes) {
    // The short form has 32 bits for the last block. The cap 0xFFFFFFFF tells the host to ask
    // again with READ CAPACITY(16).
    StoreBe32(data, static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(report.lastBlock, 0xFFFFFFFFu)));
    StoreBe32(data + 4, report.blockBytes);
    return kReadCapacity10Bytes;
  }
  if (IsReadCapacity16(cdb) && command.blockLength == 16) {
    unsigned char reply[kReadCapacity16Bytes] = {};
    StoreBe64(reply, report.lastBlock);
    StoreBe32(reply + 8, report.blockBytes);
    reply[13] = static_cast<unsigned char>(report.physicalExponent);
    // The lowest aligned block is a 14-bit field, its upper six bits here and the rest in byte 15:
    // 0x0123 is stored as 01 23.
    reply[14] = static_cast<unsigned char>(report.lowestAlignedBlock >> 8 & 0x3F);
    reply[15] = static_cast<unsigned char>(report.lowestAlignedBlock);
    // The reply is built whole in a local array, then cut to the smaller of the buffer and the
    // allocation length in the command.
    const std::uint32_t bytes =
        std::min({kReadCapacity16Bytes, command.dataBytes,
                  LoadBe32(cdb + kAllocationLengthOffset)});
    std::memcpy(data, reply, bytes);
    return bytes;
  }
  return 0;
}

bool IsCapacityCommand(const DeviceCommand& command) {
  return command.block[0] == kReadCapacity10 || IsReadCapacity16(command.block);
}

}  // namespace

std::uint32_t AnswerCommand(const CapacityReport& report,
                            const RotationReport& rotation,
                            DeviceCommand& command) {
  ClearAnswer(command);
  if (command.route == CommandRoute::kAtaPort) {
    return AnswerAtaPort(rotation, command);
  }
  if (IsRotationCommand(command)) return AnswerRotationCommand(rotation, command);
  if (!IsCapacityCommand(command)) return kErrorNotSupported;
  if (report.checkCondition) {
    AnswerFixedSense(kSenseUnitAttention, kAscPowerOnOrReset, 0, command);
    return 0;
  }
  const std::uint32_t transferred =
      CapacityReply(report, command, static_cast<unsigned char*>(command.data));
  if (transferred == 0) return kErrorInvalidParameter;
  command.residual = command.dataBytes - transferred;
  return 0;
}

}  // namespace qv::sim
