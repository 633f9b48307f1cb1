// What makes a simulated drive harder to time than the plain mechanics: the
// drive's own time for a command its cache cannot answer, a read-ahead cache,
// rare delays on the host's side and a serpentine track layout. Each is off
// by default, so a model that names none of them times as before.
#pragma once

#include <cstdint>

namespace qv::sim {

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
  // Host hiccups: this share (0..1) of all commands is delayed by a uniform
  // draw from [hiccupMinUs, hiccupMaxUs], from draws of their own.
  double hiccupShare = 0;
  double hiccupMinUs = 0;
  double hiccupMaxUs = 0;
  // Serpentine layout: within each band of this many cylinders a zone is
  // written surface by surface, head 0 from the band's outer to its inner
  // cylinder, head 1 back, and so on; 0: cylinder by cylinder, each read head
  // by head (the conventional layout).
  std::int64_t serpentineCylinders = 0;
};

// Empty when the settings can be simulated, else what is wrong with them.
const char* CheckHarderDrive(const HarderDrive& harder);

}  // namespace qv::sim
