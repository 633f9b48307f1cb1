// The FUSE file system of the emulator: a root directory holding one file,
// "disk", whose reads are answered at the instant the drive model says.
//
// The file is opened with direct I/O, so the kernel caches nothing and every
// read of it, and of a loop device over it, reaches the model. Requests are
// served one at a time on the session's single thread, which is what the
// model needs (it has one set of heads).
#pragma once

#define FUSE_USE_VERSION 35
#include <fuse_lowlevel.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/emulator/read_trace.h"
#include "tools/emulator/timed_disk.h"

namespace qv::emulator {

inline constexpr char kDiskFileName[] = "disk";

struct DiskCounters {
  std::uint64_t reads = 0;        // read requests, failed ones included
  std::uint64_t failedReads = 0;
  std::uint64_t writeOpens = 0;   // opens that asked for write access
  std::uint64_t writes = 0;       // write requests
  // How late answers went back against the modelled completion.
  std::int64_t lateSum = 0;
  std::int64_t lateMax = 0;
};

struct DiskFileSystem {
  TimedDisk* disk = nullptr;
  int imageFd = -1;  // the disk's bytes; -1: zeros, and no writes
  std::optional<std::uint64_t> failFrom;
  // Read pauseAt waits for SIGUSR1, which the caller must have blocked.
  std::optional<std::uint64_t> pauseAt;
  ReadTrace* trace = nullptr;  // null: keep no trace
  std::int64_t start = 0;      // the disk's time 0, CLOCK_MONOTONIC_RAW ns
  DiskCounters counters;
  std::vector<char> buffer;  // the largest read answered so far
};

// The operations, which find their DiskFileSystem as the session's user data.
fuse_lowlevel_ops DiskOperations();

}  // namespace qv::emulator
