// The small probes of a run: warm-up, coarse sustained rate and random access
// time, with the pseudo-random draws behind the access-time probe. On a
// drive whose logical blocks are larger than a sector every read is one
// block at an offset aligned to it, and the 40,960-byte stride becomes the
// nearest whole number of blocks; the rates still count distance on the disk.
#pragma once

#include <cstdint>

#include "drive/drive_facts.h"

namespace qv {

// Reads 4096 sectors 40,960 bytes apart from the middle of the disk; nothing
// is timed.
void WarmUpDrive(const DriveFacts& drive);

// Bytes per second of disk distance over 4086 reads 40,960 bytes apart at the
// start (outer) or the last 327,680 sectors (inner) of the disk; 0 on failure.
int ProbeSustainedRate(const DriveFacts& drive, bool outerZone);

// Mean time in seconds of a random one-sector read over the first `percent`
// of the disk; -1 on failure.
double ProbeAccessTime(const DriveFacts& drive, int percent);

// The calling thread's generator: seeding, and one draw of 0..32767.
void SeedRandom(std::uint32_t seed);
int DrawRandom();

// A value from 0 to n - 1 built from eight draws; n must be at least 1.
std::uint64_t RandomBelow(std::uint64_t n);

}  // namespace qv
