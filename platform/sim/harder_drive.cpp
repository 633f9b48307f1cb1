#include "platform/sim/harder_drive.h"

#include <cmath>

namespace qv::sim {

namespace {

constexpr double kLongestUs = 1e7;
constexpr std::int64_t kMaxBandCylinders = 100000000;
constexpr std::uint32_t kMaxSegmentSectors = 65536;  // 32 MiB

bool PlausibleUs(double us) { return std::isfinite(us) && us >= 0 && us <= kLongestUs; }

}  // namespace

const char* CheckHarderDrive(const HarderDrive& h) {
  if (!PlausibleUs(h.missOverheadUs) || !PlausibleUs(h.cacheHitUs)) {
    return "missOverheadUs and cacheHitUs must lie between 0 and 1e7";
  }
  if (h.readAheadSectors > kMaxSegmentSectors) {
    return "readAheadSectors must lie between 0 and 65536";
  }
  if (!std::isfinite(h.hiccupShare) || h.hiccupShare < 0 || h.hiccupShare > 1) {
    return "hiccups share must lie between 0 and 1";
  }
  if (!PlausibleUs(h.hiccupMinUs) || !PlausibleUs(h.hiccupMaxUs) ||
      h.hiccupMaxUs < h.hiccupMinUs) {
    return "hiccups must satisfy 0 <= minUs <= maxUs <= 1e7";
  }
  if (h.serpentineCylinders < 0 || h.serpentineCylinders > kMaxBandCylinders) {
    return "serpentineCylinders out of range";
  }
  return "";
}

}  // namespace qv::sim
