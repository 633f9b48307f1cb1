// The block layer's rotational flag (queue/rotational), answered as the
// seek-penalty property for disks that speak no SCSI: NVMe, virtio, memory
// cards, whose drivers set it from what the device says. A disk that
// answers SCSI gets its rate from the SCSI commands instead; for it the
// kernel's flag only repeats page B1h or, without the page, is a default.
// Virtual devices (loop, md, device-mapper, user-space block devices) are
// no drives of their own: their flag describes whatever lies behind them.
#pragma once

#include <optional>
#include <string>

#include "platform/linux/system_calls.h"

namespace qv {

// True: a seek penalty (rotating), false: none; no value where the flag is
// not the disk's own word (see above) or cannot be read.
std::optional<bool> BlockLayerSeekPenalty(SystemCalls& calls, int fd,
                                          const std::string& sysfsPath);

}  // namespace qv
