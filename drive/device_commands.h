// The commands this program sends to drives, built once here for every
// platform, and the one way they are sent (platform/device_command.h).
#pragma once

#include <cstdint>

#include "platform/device_command.h"
#include "platform/platform.h"

namespace qv {

// A command whose data, `bytes` of `data`, come from the device; the data
// area is zeroed, so what the device did not write reads as zeros.
DeviceCommand CommandFromDevice(const unsigned char* block, unsigned length,
                                void* data, std::uint32_t bytes);

// INQUIRY with EVPD of `page`, `bytes` long (at most 65,535).
DeviceCommand InquiryPageCommand(unsigned char page, void* data,
                                 std::uint16_t bytes);

// ATA PASS-THROUGH (16) with IDENTIFY DEVICE, PIO data-in, one 512-byte
// block, by the given route.
DeviceCommand AtaIdentifyCommand(void* data, CommandRoute route,
                                 std::uint32_t timeoutMs);

// Sends `command` through Os(); after a UNIT ATTENTION (a reset or a
// change the device reports once) it is sent once more, its data area zeroed
// again. False when it was refused or never reached the device (LastError()
// tells).
bool SendDriveCommand(DeviceHandle device, DeviceCommand& command);

}  // namespace qv
