// What makes a simulated drive harder to time than the plain mechanics: the
// drive's own time for a command its cache cannot answer, a read-ahead cache
// and its policy, delays on the host's side when a command starts and when it
// completes, a serpentine track layout and a spindle whose speed wobbles.
// Each is off by default, so a model that names none of them times as before.
#pragma once

#include <cstdint>

namespace qv::sim {

// What a read-ahead segment does when the next command arrives.
enum class ReadAheadPolicy {
  // The prefetch goes on; a hit moves the segment's start past what it
  // answered, so the segment slides forward; a read it cannot answer yet
  // is a miss.
  kSlide,
  // Every new command stops the prefetch; what was read stays answerable.
  kAbort,
  // The prefetch goes on within its fixed segment; a read inside the segment
  // that it has not reached yet waits for it.
  kContinue,
};

struct HarderDrive {
  // The drive's own time before it acts on a read that its cache cannot
  // answer, on top of the host's overhead.
  double missOverheadUs = 0;
  // Read-ahead: after a read from the platter the drive goes on reading the
  // following sectors into a segment of this many sectors (0: no cache),
  // until it is full or a read that misses it arrives. A read found there is
  // answered after the host's overhead and cacheHitUs (the drive's answer and
  // the bus transfer), without waiting for the platter.
  std::uint32_t readAheadSectors = 0;
  double cacheHitUs = 0;
  ReadAheadPolicy readAheadPolicy = ReadAheadPolicy::kSlide;
  // Segments kept at once; a miss refills the one used least recently.
  int readAheadSegments = 1;
  // Host hiccups: this share (0..1) of all commands is delayed by a uniform
  // draw from [hiccupMinUs, hiccupMaxUs], from draws of their own.
  double hiccupShare = 0;
  double hiccupMinUs = 0;
  double hiccupMaxUs = 0;
  // Completion noise: the host sees each completion later by an exponential
  // draw of mean completionJitterUs, and this share (0..1) of completions
  // also by a heavy-tailed (Pareto, shape 1.5) draw of at least
  // completionTailMinUs, capped at 10 ms; from draws of their own.
  double completionJitterUs = 0;
  double completionTailShare = 0;
  double completionTailMinUs = 0;
  // A host whose idle CPUs sleep deeply: each completion is seen later by
  // WakeDelaySeconds of the read's own duration, the reader's wait.
  bool wakeDelay = false;
  // Periodic host stalls: the host is frozen for stallUs at the start of
  // every stallPeriodUs of virtual time (0: none); a completion inside a
  // stall is seen when it ends.
  double stallPeriodUs = 0;
  double stallUs = 0;
  // Spindle wobble: the speed swings by +-wobbleShare of itself, sinusoidal
  // over wobblePeriodS seconds (0: steady).
  double wobbleShare = 0;
  double wobblePeriodS = 0;
  // Serpentine layout: within each band of this many cylinders a zone is
  // written surface by surface, head 0 from the band's outer to its inner
  // cylinder, head 1 back, and so on; 0: cylinder by cylinder, each read head
  // by head (the conventional layout).
  std::int64_t serpentineCylinders = 0;
};

// Empty when the settings can be simulated, else what is wrong with them.
const char* CheckHarderDrive(const HarderDrive& harder);

}  // namespace qv::sim
