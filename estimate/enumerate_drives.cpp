#include "drive/drive_description.h"
#include "estimate/estimation_context.h"

namespace qv {

// The list ends at the first drive that does not describe itself; later
// drives are not tried.
void EstimationContext::EnumerateDrives() {
  char description[kDescriptionBytes];
  for (int drive = 0; drive < kMaxDrives; ++drive) {
    if (!GetDriveDescription(drive, description)) {
      m_driveCount = drive;
      return;
    }
    m_driveNames[drive] = description;
  }
  m_driveCount = kMaxDrives;
}

}  // namespace qv
