/*
 * Tells whether a disk has a seek penalty from the kernel's queue/rotational flag, once disks
 * whose flag is not their own word are ruled out. The path checks come first, so a virtual device
 * is turned away without a command being sent to it.
 */
#include "platform/linux/block_rotational.h"

#include <cstdint>

#include "platform/linux/sg_io_command.h"
#include "platform/linux/sysfs.h"

namespace qv {

namespace {

constexpr std::uint32_t kTestUnitReadyTimeoutMs = 5000;

// TEST UNIT READY reaches the device: it speaks SCSI, whatever the status.
bool AnswersScsi(SystemCalls& calls, int fd) {
  DeviceCommand command;
  command.blockLength = 6;
  command.timeoutMs = kTestUnitReadyTimeoutMs;
  std::uint32_t error = 0;
  return SendScsiCommand(calls, fd, command, &error);
}

}  // namespace

std::optional<bool> BlockLayerSeekPenalty(SystemCalls& calls, int fd,
                                          const std::string& sysfsPath) {
  if (sysfsPath.empty() ||
      sysfsPath.find("/devices/virtual/") != std::string::npos ||
      AnswersScsi(calls, fd)) {
    return std::nullopt;
  }
  const std::string flag = ReadSysfsText(calls, sysfsPath + "/queue/rotational");
  if (flag == "0") return false;
  if (flag == "1") return true;
  // Text other than 0 or 1 gives no value rather than a guess.
  return std::nullopt;
}

}  // namespace qv
