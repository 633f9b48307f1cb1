// What a device's sense data says, in fixed or descriptor format
// (platform/sense_layouts.h): one parser for every command's answer.
#pragma once

#include <optional>

#include "platform/device_command.h"
#include "platform/sense_layouts.h"

namespace qv {

struct SenseData {
  unsigned char key = 0;
  unsigned char asc = 0;
  unsigned char ascq = 0;
  bool deferred = false;  // about an earlier command
  // The ATA registers, from an ATA Status Return descriptor or, in fixed
  // format, from INFORMATION with ASC/ASCQ 00h/1Dh.
  std::optional<AtaRegisters> ata;
};

// Nothing for fewer bytes than the format's key, or an unknown response
// code; ASC and ASCQ stay 0 where the data ends before them.
std::optional<SenseData> ParseSense(const unsigned char* sense, unsigned length);

// The command's own sense, as the platform delivered it.
std::optional<SenseData> SenseOf(const DeviceCommand& command);

// CHECK CONDITION with UNIT ATTENTION: a reset or a change the device
// reports once before it answers again.
bool IsUnitAttention(const DeviceCommand& command);

}  // namespace qv
