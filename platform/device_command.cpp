#include "platform/device_command.h"

#include "platform/capacity_layouts.h"
#include "platform/rotation_layouts.h"

namespace qv {

namespace {

// ATA PASS-THROUGH (16) is a door to every ATA command; only IDENTIFY
// DEVICE as PIO data-in, data coming from the device, goes through it.
bool IsAtaIdentify(const DeviceCommand& command) {
  const unsigned char* cdb = command.block;
  return command.blockLength == kAtaPassThrough16Bytes &&
         (cdb[1] >> 1 & 0x0F) == kAtaProtocolPioDataIn &&
         (cdb[2] & kAtaTransferFromDevice) != 0 && (cdb[2] & 0x03) != 0 &&
         cdb[kAtaPassThroughCommand] == kAtaIdentifyDevice;
}

}  // namespace

bool IsReadOnlyCommand(const DeviceCommand& command) {
  if (command.blockLength < 1 || command.blockLength > kCommandBlockBytes) {
    return false;
  }
  if (command.dataBytes > 0 &&
      (command.direction != CommandDirection::kFromDevice ||
       command.data == nullptr)) {
    return false;
  }
  if (command.route == CommandRoute::kAtaPort) return IsAtaIdentify(command);
  switch (command.block[0]) {
    case 0x00:  // TEST UNIT READY
    case 0x03:  // REQUEST SENSE
    case kScsiInquiry:
    case 0x1A:  // MODE SENSE(6)
    case kReadCapacity10:
    case 0x5A:  // MODE SENSE(10)
    case 0xA0:  // REPORT LUNS
      return true;
    case kServiceActionIn16:  // READ CAPACITY(16) only
      return command.blockLength >= 2 && IsReadCapacity16(command.block);
    case kAtaPassThrough16:
      return IsAtaIdentify(command);
    default:
      return false;
  }
}

void ClearAnswer(DeviceCommand& command) {
  command.status = kStatusGood;
  command.residual = command.dataBytes;
  command.senseLength = 0;
  for (unsigned char& byte : command.sense) byte = 0;
}

}  // namespace qv
