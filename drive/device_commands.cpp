/*
 * Fills in command records and sends them through Os(). The builders end in CommandFromDevice(),
 * which clears the data area, and SendDriveCommand() clears it again before a repeat, so neither
 * attempt leaves stale bytes for a parser.
 */
#include "drive/device_commands.h"

#include <cstring>

#include "drive/sense_data.h"
#include "platform/rotation_layouts.h"

namespace qv {

// The command block is copied, so `length` must fit command.block, but `data` is kept as a pointer
// and must outlive the command.
DeviceCommand CommandFromDevice(const unsigned char* block, unsigned length,
                                void* data, std::uint32_t bytes) {
  DeviceCommand command;
  std::memcpy(command.block, block, length);
  command.blockLength = length;
  command.direction =
      bytes > 0 ? CommandDirection::kFromDevice : CommandDirection::kNone;
  command.data = data;
  command.dataBytes = bytes;
  if (bytes > 0) std::memset(data, 0, bytes);
  return command;
}

DeviceCommand InquiryPageCommand(unsigned char page, void* data,
                                 std::uint16_t bytes) {
  // The allocation length goes high byte first: 0x0204 bytes become 02h, 04h.
  const unsigned char block[6] = {kScsiInquiry, kInquiryEvpd, page,
                                  static_cast<unsigned char>(bytes >> 8),
                                  static_cast<unsigned char>(bytes), 0};
  return CommandFromDevice(block, sizeof block, data, bytes);
}

DeviceCommand AtaIdentifyCommand(void* data, CommandRoute route,
                                 std::uint32_t timeoutMs) {
  unsigned char block[kAtaPassThrough16Bytes] = {};
  block[0] = kAtaPassThrough16;
  // The protocol field starts at bit 1 of this byte, hence the shift.
  block[1] = kAtaProtocolPioDataIn << 1;
  block[2] = kAtaTransferFromDevice | kAtaLengthInBlocks | kAtaLengthInCount;
  block[kAtaPassThroughCount] = 1;
  block[kAtaPassThroughCommand] = kAtaIdentifyDevice;
  DeviceCommand command =
      CommandFromDevice(block, sizeof block, data, kIdentifyBytes);
  command.route = route;
  command.timeoutMs = timeoutMs;
  return command;
}

bool SendDriveCommand(DeviceHandle device, DeviceCommand& command) {
  if (!Os().SendCommand(device, command)) return false;
  // Any other status also returns true, so callers still have to check it.
  if (!IsUnitAttention(command)) return true;
  if (command.dataBytes > 0) std::memset(command.data, 0, command.dataBytes);
  return Os().SendCommand(device, command);
}

}  // namespace qv
