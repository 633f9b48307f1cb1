// What a run knows of its drive, asked once before its first probe and
// handed to every probe and to the second opinion: none of them asks the
// drive itself again.
#pragma once

#include <cstdint>
#include <string>

#include "drive/read_capacity.h"
#include "drive/reported_rotation.h"

namespace qv {

struct DriveFacts {
  int drive = -1;
  DriveCapacity capacity;  // sectors 0: the drive gave no size
  // The block the medium is written in: a power of two of logical ones.
  std::uint32_t physicalBlockBytes = 512;
  std::string description;  // as the drive list shows it
  ReportedRotation rotation;
  // What the capacity question printed, held back: each point of a run that
  // needs the capacity prints it as if it had asked there.
  std::string capacityDiagnostics;
};

// Asks physical drive `drive` (Os()) for its capacity, its physical block
// and its own report of its rotation rate; prints nothing. `description` is
// its drive-list entry.
DriveFacts AskDriveFacts(int drive, std::string description);

// The capacity at a point of the run that needs it, after printing the
// diagnostics that asking the drive printed.
const DriveCapacity& CapacityAt(const DriveFacts& facts);

}  // namespace qv
