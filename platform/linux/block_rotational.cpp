#include "platform/linux/block_rotational.h"

#include <cstdint>

#include "platform/linux/sg_io_command.h"
#include "platform/linux/sysfs.h"

namespace qv {

namespace {

constexpr std::uint32_t kTestUnitReadyTimeoutMs = 5000;

// TEST UNIT READY reaches the device: it speaks SCSI, whatever the status.
bool AnswersScsi(SystemCalls& calls, int fd) {
  const unsigned char cdb[6] = {};
  unsigned char sense[32];
  ScsiCommand command;
  command.cdb = cdb;
  command.cdbLength = sizeof cdb;
  command.sense = sense;
  command.senseBytes = sizeof sense;
  command.timeoutMs = kTestUnitReadyTimeoutMs;
  ScsiReply reply;
  std::uint32_t error = 0;
  return SendScsiCommand(calls, fd, command, &reply, &error);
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
  return std::nullopt;
}

}  // namespace qv
