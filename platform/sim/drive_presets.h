// Built-in drive models: "4200", "5400" (laptop disks), "5900", "7200"
// (desktop), "10000", "ssd" (flat latency), and two beyond 2 TiB: "5400_4tb"
// (desktop) and "7200_8tb" (external, 4096-byte logical sectors), and
// "7200_512e" (desktop, 512-byte blocks on 4096-byte physical sectors). Each
// carries its name, its true rpm (0 for the ssd) and a short description. The rotating ones keep
// every stride that the zone sweeps derive from their sustained rates inside
// the rotation probe's working range: fast reads well below 0.8 ms, track
// crossings well above it, more than 10 strides per revolution, and a whole
// sweep inside the first and inside the last zone.
#pragma once

#include <string_view>
#include <vector>

#include "platform/sim/drive_model.h"

namespace qv::sim {

const std::vector<DriveModel>& Presets();

// Null for an unknown name.
const DriveModel* FindPreset(std::string_view name);

}  // namespace qv::sim
