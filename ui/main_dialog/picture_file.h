// The picture of a run as a file the user chose in the main dialog.
#pragma once

#include <string>

#include "estimate/estimation_run.h"
#include "estimate/surface_profile.h"

namespace qv {

// "quenvarix-20261224-1035.svg", from the time the run started.
std::string SuggestedPictureName(const RunRecord& record);

// Writes the picture of `record` to `path` (UTF-8) and closes it; false when
// it cannot be written completely.
bool WritePictureFile(const std::string& path, const RunRecord& record,
                      const char* version);

// The same for the picture of a surface profile.
bool WriteSurfacePictureFile(const std::string& path, const ProfileRecord& record,
                             const char* version);

}  // namespace qv
