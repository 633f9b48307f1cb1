// A small rotating disk whose times are whole ticks: 6000 rpm makes a
// revolution 100,000 ticks, so a sector takes 100 ticks in zone 0 (1000 per
// track) and 200 ticks in zone 1 (500 per track).
#pragma once

#include "platform/sim/drive_model.h"

namespace qv::sim {

inline constexpr std::int64_t kTestRevolutionTicks = 100000;

inline DriveModel SmallTestDisk() {
  DriveModel model;
  model.name = "test";
  model.rpm = 6000;
  model.heads = 2;
  model.zones = {{400, 1000, {}, {}, {}}, {400, 500, {}, {}, {}}};
  model.headSwitchMs = 1.0;
  model.seek = {1.5, 50, 4.0, 10.0};
  model.overheadUs = 30;
  model.overheadJitterUs = 10;
  model.seed = 7;
  return model;
}

}  // namespace qv::sim
