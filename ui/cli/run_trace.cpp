/*
 * Begin() fills a header with the drive's facts, and Text() joins a copy of it with the steps the
 * recorder has gathered so far, leaving both unchanged.
 */
#include "ui/cli/run_trace.h"

#include "drive/physical_drive.h"
#include "drive/reported_rotation.h"

namespace qv::cli {

void RunTrace::Begin(int drive, const EstimationContext& context,
                     const std::string& devicePath) {
  header_.frequency = recorder_.PerformanceFrequency();
  const DriveCapacity capacity = GetDriveCapacity(drive);
  header_.capacity = capacity.sectors;
  header_.blockBytes = capacity.blockBytes;
  header_.capacityKnown = header_.capacity != 0;
  header_.physicalBlockBytes = GetDriveBlocks(drive).physicalBytes;
  // Guards the index into m_driveNames: a drive number outside the list gives a trace without a
  // description.
  header_.hasDescription = drive >= 0 && drive < context.m_driveCount;
  if (header_.hasDescription) header_.description = context.m_driveNames[drive];
  header_.devicePath = devicePath;
  header_.rotation = QueryReportedRotation(drive);
}

std::string RunTrace::Text() const {
  Trace trace = header_;
  trace.steps = recorder_.steps();
  trace.systemTimes = recorder_.systemTimes();
  return TraceText(trace);
}

}  // namespace qv::cli
