/*
 * Gathers a drive's facts in one pass, catching what the capacity question prints so that
 * CapacityAt() can replay it later.
 */
#include "drive/drive_facts.h"

#include <utility>

#include "drive/physical_drive.h"
#include "platform/diagnostics.h"

namespace qv {

DriveFacts AskDriveFacts(int drive, std::string description) {
  DriveFacts facts;
  facts.drive = drive;
  facts.description = std::move(description);
  {
    // Holding ends with this block, so the text must be copied out before it closes.
    const HeldDiagnostics held;
    facts.capacity = GetDriveCapacity(drive);
    facts.capacityDiagnostics = held.text();
  }
  facts.physicalBlockBytes = GetDriveBlocks(drive).physicalBytes;
  facts.rotation = QueryReportedRotation(drive);
  return facts;
}

const DriveCapacity& CapacityAt(const DriveFacts& facts) {
  // Each call prints the text again.
  if (!facts.capacityDiagnostics.empty()) {
    PrintDiagnostic("%s", facts.capacityDiagnostics.c_str());
  }
  return facts.capacity;
}

}  // namespace qv
