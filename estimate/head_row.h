// A row of consecutive track starts on a disk whose heads each have a track
// length of their own: the lengths between the starts repeat after as many
// tracks as there are heads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv {

// True when `start`, after the starts of `row` whose lengths repeat after
// `heads` tracks (2 or more; fewer: no pattern yet), gives its head another
// length than the same head's last one, by `tolerance` sectors or more.
bool BreaksHeads(const std::vector<std::int64_t>& row, std::int64_t start,
                 std::size_t heads, std::int64_t tolerance);

}  // namespace qv
