// The simulated drive's answers to drive commands (platform/device_command.h):
// READ CAPACITY(10) and (16), and the rotation commands of
// rotation_answers.h.
#pragma once

#include <cstdint>

#include "platform/device_command.h"
#include "platform/sim/drive_model.h"

namespace qv::sim {

// What the drive says to READ CAPACITY.
struct CapacityReport {
  std::uint64_t lastBlock = 0;  // (10) answers it capped at 0xFFFFFFFF
  std::uint32_t blockBytes = 512;
  // (16): the physical block as 2^exponent logical ones, and the first
  // logical block aligned to one.
  unsigned physicalExponent = 0;
  std::uint32_t lowestAlignedBlock = 0;
  // READ CAPACITY completes with CHECK CONDITION (a unit attention after a
  // reset) instead: no data, fixed-format sense.
  bool checkCondition = false;
};

// Answers a command that passed IsReadOnlyCommand(): READ CAPACITY(10) or
// (16) from `report`, big-endian, into the command's data, and the rotation
// commands from `rotation`. Returns 0, or the error code the call fails
// with: 50 for a command the drive does not know, 87 for one too short for
// its answer.
std::uint32_t AnswerCommand(const CapacityReport& report,
                            const RotationReport& rotation,
                            DeviceCommand& command);

}  // namespace qv::sim
