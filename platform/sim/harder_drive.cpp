/*
 * Rejects settings for a simulated drive that lie outside fixed ranges. The first check that fails
 * decides the message, so a caller learns of one problem at a time. The messages are string
 * literals: the returned pointer stays valid and must not be freed.
 */
#include "platform/sim/harder_drive.h"

#include <cmath>

namespace qv::sim {

namespace {

constexpr double kLongestUs = 1e7;
constexpr std::int64_t kMaxBandCylinders = 100000000;
constexpr std::uint32_t kMaxSegmentSectors = 65536;  // 32 MiB
constexpr int kMaxSegments = 64;

bool PlausibleUs(double us) { return std::isfinite(us) && us >= 0 && us <= kLongestUs; }

}  // namespace

const char* CheckHarderDrive(const HarderDrive& h) {
  if (!PlausibleUs(h.missOverheadUs) || !PlausibleUs(h.cacheHitUs)) {
    return "missOverheadUs and cacheHitUs must lie between 0 and 1e7";
  }
  if (h.readAheadSectors > kMaxSegmentSectors) {
    return "readAheadSectors must lie between 0 and 65536";
  }
  // NaN compares false with both bounds, so without isfinite it would pass as a share.
  if (!std::isfinite(h.hiccupShare) || h.hiccupShare < 0 || h.hiccupShare > 1) {
    return "hiccups share must lie between 0 and 1";
  }
  if (!PlausibleUs(h.hiccupMinUs) || !PlausibleUs(h.hiccupMaxUs) ||
      h.hiccupMaxUs < h.hiccupMinUs) {
    return "hiccups must satisfy 0 <= minUs <= maxUs <= 1e7";
  }
  if (h.readAheadSegments < 1 || h.readAheadSegments > kMaxSegments) {
    return "readAheadSegments must lie between 1 and 64";
  }
  if (!PlausibleUs(h.completionJitterUs) || !PlausibleUs(h.completionTailMinUs) ||
      !std::isfinite(h.completionTailShare) || h.completionTailShare < 0 ||
      h.completionTailShare > 1) {
    return "completionJitter needs meanUs and tailMinUs between 0 and 1e7 and a "
           "tailShare between 0 and 1";
  }
  // With a period of 0 there are no stalls, and stallUs only has to be plausible. With a period of
  // 1000 a stall of 999 passes and one of 1000 is refused, since the host would never run.
  if (!PlausibleUs(h.stallPeriodUs) || !PlausibleUs(h.stallUs) ||
      (h.stallPeriodUs > 0 && h.stallUs >= h.stallPeriodUs)) {
    return "stalls must satisfy 0 <= lengthUs < periodUs <= 1e7";
  }
  if (!std::isfinite(h.wobbleShare) || h.wobbleShare < 0 || h.wobbleShare > 0.05 ||
      !std::isfinite(h.wobblePeriodS) || h.wobblePeriodS < 0 ||
      h.wobblePeriodS > 1e4 || (h.wobbleShare > 0 && h.wobblePeriodS < 0.01)) {
    return "wobble needs a share from 0 to 0.05 and a periodS from 0.01 to 1e4";
  }
  if (h.serpentineCylinders < 0 || h.serpentineCylinders > kMaxBandCylinders) {
    return "serpentineCylinders out of range";
  }
  return "";
}

}  // namespace qv::sim
