#include "estimate/host_pace.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qv {

namespace {

// The host's turnaround varies from command to command; the stride leaves
// this much room on either side of the one measured.
constexpr double kPaceMargin = 1.3;
// A twentieth of a track-to-track seek of a millisecond.
constexpr double kMostTurnaroundSpreadMs = 0.05;

}  // namespace

int MostFollowedUnits(int spt, int unitSectors) {
  if (spt < 1 || unitSectors < 1) return 0;
  return static_cast<int>(kMostFollowedShare * spt / kPaceMargin / unitSectors);
}

int MostCrossingUnits(int spt, int unitSectors) {
  if (spt < 1 || unitSectors < 1) return 0;
  return static_cast<int>(kMostCrossingShare * spt / kPaceMargin / unitSectors);
}

double HostShare(const std::vector<int>& caughtUnits, int unitSectors, int spt) {
  if (caughtUnits.empty() || spt < 1 || unitSectors < 1) return 0;
  // A try whose reads cross a track start waits for the switch as well; the
  // middle of a few tries set apart on the track does not.
  std::vector<int> units = caughtUnits;
  std::sort(units.begin(), units.end());
  if (units.front() < 1) return 0;
  return static_cast<double>(units[units.size() / 2]) * unitSectors / spt;
}

double FollowedShare(double hostShare) {
  const double share = kPaceMargin * hostShare;
  return share <= kMostFollowedShare ? share : 0;
}

double CrossingShare(double hostShare) {
  const double share = kPaceMargin * hostShare;
  return share <= kMostCrossingShare ? share : 0;
}

double WaitedShare(double hostShare) { return hostShare / kPaceMargin; }

bool TurnaroundVaries(const std::vector<int>& units, int most, double unitMs) {
  if (units.empty()) return true;
  const auto [low, high] = std::minmax_element(units.begin(), units.end());
  if (*low < 1 || *high > most) return true;
  return (*high - *low) * unitMs > kMostTurnaroundSpreadMs;
}

int MiddleWhereTheFirstTryIsLate(const std::vector<int>& units) {
  if (units.size() < 3) return 0;
  const auto [low, high] = std::minmax_element(units.begin() + 1, units.end());
  if (units.front() <= *high + (*high - *low) + 1) return 0;
  std::vector<int> sorted(units);
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  return sorted[sorted.size() / 2];
}

int TracksForStep(int tracks, double step, double wished, int most) {
  if (step <= wished || wished <= 0) return tracks;
  const double needed = 1 + (tracks - 1) * step / wished;
  return std::min(most, static_cast<int>(std::ceil(needed)));
}

}  // namespace qv
