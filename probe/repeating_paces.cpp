#include "probe/repeating_paces.h"

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

constexpr int kMostHeads = 8;
// Each head's pace is seen again a cylinder later at least this often.
constexpr int kFewestRepeats = 2;
// The heads of one cylinder differ at least this many times more than a
// head's tracks do, and than the counter and a per mille of the pace.
constexpr double kLeastContrast = 4;
constexpr double kLeastAgreement = 0.001;
constexpr double kCounterMs = 0.001;

// How far apart the paces of tracks `distance` apart lie: the largest and
// the smallest difference, and how many pairs were known.
struct Apart {
  double most = 0;
  double least = INFINITY;
  int pairs = 0;
};

Apart PacesApart(const std::vector<double>& paces, int distance) {
  Apart a;
  for (std::size_t t = 0; t + distance < paces.size(); ++t) {
    if (paces[t] <= 0 || paces[t + distance] <= 0) continue;
    const double d = std::fabs(paces[t] - paces[t + distance]);
    a.most = std::max(a.most, d);
    a.least = std::min(a.least, d);
    ++a.pairs;
  }
  return a;
}

}  // namespace

int HeadsOfTrackPaces(const std::vector<double>& paces) {
  double largest = 0;
  for (const double p : paces) largest = std::max(largest, p);
  const double resolution = std::max(kCounterMs, kLeastAgreement * largest);
  for (int heads = 2; heads <= kMostHeads; ++heads) {
    const Apart repeat = PacesApart(paces, heads);
    if (repeat.pairs < kFewestRepeats) return 0;
    const double agreement = std::max(repeat.most, resolution);
    bool distinct = true;
    for (int d = 1; d < heads && distinct; ++d) {
      const Apart within = PacesApart(paces, d);
      distinct = within.pairs > 0 && within.least > kLeastContrast * agreement;
    }
    if (distinct) return heads;
  }
  return 0;
}

}  // namespace qv
