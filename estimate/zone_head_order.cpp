#include "estimate/zone_head_order.h"

#include "estimate/head_tracks.h"

namespace qv {

std::vector<int> HeadOrderFromPlaces(const std::vector<std::vector<int>>& met,
                                     const std::vector<std::int64_t>& starts,
                                     std::int64_t zoneStart) {
  std::vector<int> order;
  for (std::size_t i = 0; i < met.size() && i < starts.size(); ++i) {
    if (starts[i] < zoneStart) continue;
    // A start off the zone's cylinders belies the zone's first sector.
    const std::vector<int> ordered = InHeadOrder(met[i], starts[i], zoneStart);
    if (ordered.empty() || (!order.empty() && ordered != order)) return {};
    order = ordered;
  }
  return order;
}

}  // namespace qv
