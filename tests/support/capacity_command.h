// READ CAPACITY(10), or (16), with its own data area, as the drive code
// sends it: for tests of the layers that carry or answer it.
#pragma once

#include <cstdint>

#include "platform/device_command.h"

namespace qv {

struct CapacityCommandForTest {
  unsigned char data[32] = {};
  DeviceCommand command;

  explicit CapacityCommandForTest(bool sixteen = false) {
    command.blockLength = sixteen ? 16 : 10;
    command.block[0] = sixteen ? 0x9E : 0x25;
    if (sixteen) {
      command.block[1] = 0x10;
      command.block[13] = 32;  // allocation length
    }
    command.direction = CommandDirection::kFromDevice;
    command.data = data;
    command.dataBytes = sixteen ? 32 : 8;
  }

  std::uint32_t BigEndianAt(int offset) const {
    return static_cast<std::uint32_t>(data[offset]) << 24 |
           static_cast<std::uint32_t>(data[offset + 1]) << 16 |
           static_cast<std::uint32_t>(data[offset + 2]) << 8 | data[offset + 3];
  }
};

}  // namespace qv
