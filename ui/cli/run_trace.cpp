#include "ui/cli/run_trace.h"

#include <cstdio>

#include "drive/physical_drive.h"
#include "drive/reported_rotation.h"

namespace qv::cli {

void RunTrace::Begin(int drive, const EstimationContext& context) {
  header_.frequency = recorder_.PerformanceFrequency();
  header_.capacity = GetDriveSectorCount(drive);
  header_.capacityKnown = header_.capacity != 0;
  header_.hasDescription = drive >= 0 && drive < context.m_driveCount;
  if (header_.hasDescription) header_.description = context.m_driveNames[drive];
  header_.rotation = QueryReportedRotation(drive);
}

bool RunTrace::Save(const std::string& path, std::string* error) {
  Trace trace = header_;
  trace.reads = recorder_.reads();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = "cannot create trace file " + path;
    return false;
  }
  const bool written = WriteTrace(file, trace);
  if (std::fclose(file) != 0 || !written) {
    *error = "cannot write trace file " + path;
    return false;
  }
  return true;
}

}  // namespace qv::cli
