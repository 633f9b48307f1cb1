// Drive commands (platform/device_command.h) as the Windows pass-throughs
// take them: the SCSI_PASS_THROUGH header with its sense and data areas
// behind it in one buffer for IOCTL_SCSI_PASS_THROUGH, and the
// ATA_PASS_THROUGH_EX header with its data for IOCTL_ATA_PASS_THROUGH. The
// only place where these layouts live.
#pragma once

#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include "platform/device_command.h"

namespace qv {

// The most data one command may carry here.
inline constexpr DWORD kPassThroughDataRoom = 4096;

struct ScsiPassThroughArea {
  SCSI_PASS_THROUGH header;
  ULONG filler;
  UCHAR sense[32];
  UCHAR data[kPassThroughDataRoom];
};

struct AtaPassThroughArea {
  ATA_PASS_THROUGH_EX header;
  UCHAR data[kPassThroughDataRoom];
};

// Fills the zeroed area for `command` and gives the call's input size (the
// header) and output size (the header to the end of the data asked for).
// False when the command carries more data than the area holds.
bool BuildScsiArea(const DeviceCommand& command, ScsiPassThroughArea* area,
                   DWORD* inSize, DWORD* outSize);
// The answer in the area after the call: status, sense, data, residual.
void ReadScsiArea(const ScsiPassThroughArea& area, DeviceCommand& command);

// The ATA command inside the command's ATA PASS-THROUGH (16) block, as the
// port's task file.
bool BuildAtaArea(const DeviceCommand& command, AtaPassThroughArea* area,
                  DWORD* size);
// The registers after the call, answered as a translating bridge does: GOOD,
// or with the error bit set CHECK CONDITION with ABORTED COMMAND and the
// registers in an ATA Status Return descriptor.
void ReadAtaArea(const AtaPassThroughArea& area, DeviceCommand& command);

}  // namespace qv
