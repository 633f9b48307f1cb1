// One command to a drive, in the program's own terms: the command block, the
// direction and buffer of its data, and what the device answered (status,
// sense data, the residual of the transfer). Every platform carries it to
// the device its own way (SG_IO on Linux, the SCSI or ATA pass-through on
// Windows, the simulated drive's answers); drive/ builds the commands and
// reads the answers.
//
// Only commands that report on the device and change nothing pass: every
// platform checks IsReadOnlyCommand() before a command leaves the program.
#pragma once

#include <cstdint>

namespace qv {

enum class CommandDirection : std::uint8_t {
  kNone,        // no data phase
  kFromDevice,  // data from the device into `data`
};

// How the command block reaches the drive. kAtaPort: the block is ATA
// PASS-THROUGH (16) and goes through the port driver's ATA pass-through as
// the ATA command it carries (Windows only; elsewhere it fails with
// kErrorInvalidFunction). Its answer comes back as from a translating
// bridge: GOOD, or CHECK CONDITION, with the ATA registers in an ATA Status
// Return sense descriptor.
enum class CommandRoute : std::uint8_t { kScsi, kAtaPort };

inline constexpr unsigned kCommandBlockBytes = 16;
inline constexpr unsigned kSenseBytes = 24;
inline constexpr std::uint32_t kDefaultCommandTimeoutMs = 5000;

// SCSI status bytes.
inline constexpr unsigned char kStatusGood = 0x00;
inline constexpr unsigned char kStatusCheckCondition = 0x02;

struct DeviceCommand {
  // --- The request ---
  unsigned char block[kCommandBlockBytes] = {};
  unsigned blockLength = 0;  // 6, 10, 12 or 16
  CommandRoute route = CommandRoute::kScsi;
  CommandDirection direction = CommandDirection::kNone;
  void* data = nullptr;          // the caller's buffer, dataBytes long
  std::uint32_t dataBytes = 0;
  // The longest the device may take; a command still running then is
  // abandoned and fails with kErrorSemTimeout.
  std::uint32_t timeoutMs = kDefaultCommandTimeoutMs;

  // --- The answer, set by the platform when it returns true ---
  unsigned char status = kStatusGood;
  std::uint32_t residual = 0;  // dataBytes the device did not transfer
  unsigned char sense[kSenseBytes] = {};
  unsigned senseLength = 0;    // sense bytes the device wrote

  // dataBytes - residual, never more than dataBytes.
  std::uint32_t Transferred() const {
    return residual < dataBytes ? dataBytes - residual : 0;
  }
};

// Whether the command only reports on the device and changes nothing on it:
// TEST UNIT READY, REQUEST SENSE, INQUIRY, MODE SENSE, READ CAPACITY(10) and
// (16), REPORT LUNS, and ATA PASS-THROUGH (16) carrying IDENTIFY DEVICE as
// PIO data-in; data, if any, from the device only.
bool IsReadOnlyCommand(const DeviceCommand& command);

// Answers as a platform's SendCommand() starts them: status GOOD, nothing
// transferred (residual = dataBytes), no sense.
void ClearAnswer(DeviceCommand& command);

}  // namespace qv
