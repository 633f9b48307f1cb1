// The picture of a surface profile as a self-contained SVG document: the
// rate curve with the zones' media rates as steps over it, the track length
// of every zone, and the seek curve over the scatter of random reads.
#pragma once

#include <string>

#include "estimate/surface_profile.h"

namespace qv::plot {

// `devicePath` ("/dev/sda"; empty where the drive has none) stands beside
// the drive's description.
std::string ProfilePictureSvg(const ProfileRecord& record,
                              const std::string& version,
                              const std::string& devicePath = {});

}  // namespace qv::plot
